// MoneyPacketViewController ("我的钱包"): the hub of the money pages. It shows the three
// balances (32244) and the owned props (32249), both read again every time the page is about
// to be shown, and leads to recharge, withdrawal, the bills, the received red packets (a list
// that opens under "我的红包") and the props shop. Pushed by the me tab once a user
// is logged in. Main thread.
#pragma once

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class MyRedPacket;

class MoneyPacketViewController : public platform::ViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate {
  public:
    MoneyPacketViewController();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void requestAccountInfo();
    void requestMyProp();
    void intoMoneyAction();
    void outMoneyAction();
    void showAmountPiece();
    void goinShop();
    void backAction();

    int numberOfSectionsInTableView(platform::TableView&) override { return 3; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;
    double heightForHeaderInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&,
                                                           int section) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;

    platform::Dict accountData;
    platform::List propList = platform::Array::make();
    std::shared_ptr<platform::TableView> tableView;
    // The received-red-packets list while it is open.
    std::shared_ptr<MyRedPacket> redPacketView;

  private:
    std::shared_ptr<platform::TableViewCell> balanceCell(double width);
    std::shared_ptr<platform::TableViewCell> buttonsCell(double width);
    void toggleRedPackets();
};
