// BuyViewController ("购物车"): buys `count` pieces of one prop with the wallet balance
// (32252). The props shop pushes it with the chosen prop; when the balance is short it offers
// the recharge page. Main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class BuyViewController : public platform::ViewController,
                          public platform::TableViewDataSource,
                          public platform::TableViewDelegate,
                          public platform::AlertViewDelegate {
  public:
    BuyViewController();
    void viewDidLoad() override;
    void setDict(const platform::Dict& prop) { dict = prop; }

    // Tag 1 lowers the count (never below 1), tag 2 raises it.
    void changeCountValue(platform::Button* button);
    void okBuy();
    void requestBuyProp();
    void backAction();
    void alertViewClickedButtonAtIndex(platform::AlertView&, int buttonIndex) override;

    // "总计：￥%0.2f" of the price times the count.
    std::string totalText() const;

    int numberOfRowsInSection(platform::TableView&, int) override { return dict ? 1 : 0; }
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {
        return 120;
    }

    platform::Dict dict;
    int32_t count = 1;
    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<platform::Label> totalLabel;

  private:
    void updateTotal();
};
