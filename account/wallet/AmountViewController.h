// AmountViewController ("详细账单"): the movements of the user's wallet (32253), read once
// per opening: recharges in ("LOAD", +) and purchases out ("SALES", -). Pushed by the wallet
// page. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class DazImageMessage;

class AmountViewController : public platform::ViewController,
                             public platform::TableViewDataSource,
                             public platform::TableViewDelegate {
  public:
    AmountViewController();
    void viewDidLoad() override;

    void requestList();
    void backAction();
    // The amount of a movement: "+" for "LOAD", "-" for "SALES", then two decimals.
    static std::string amountText(const platform::Value& movement);

    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) override {
        return 60;
    }

    platform::List datalist = platform::Array::make();
    std::shared_ptr<platform::TableView> tableView;
    // Shown over the table while it has no rows, once the request has ended.
    std::shared_ptr<DazImageMessage> emptyView;

  private:
    void showListOrEmpty();
};
