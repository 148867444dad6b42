// PropShopViewController ("道具商城"): the props on sale (32251, read once per opening); a
// row's "购买" opens the cart with that prop. Pushed by the wallet page, presented by the room
// wallet panel. Main thread.
#pragma once

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class PropShopViewController : public platform::ViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate {
  public:
    PropShopViewController();
    void viewDidLoad() override;

    void requestProp();
    void buyAction(platform::Button* button);
    void backAction();

    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {
        return 90;
    }

    platform::List datalist = platform::Array::make();
    std::shared_ptr<platform::TableView> tableView;
};
