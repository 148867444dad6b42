// PayStyleViewController ("充值"): the logged-in user picks an amount ("50" to "300", or
// another typed into a pop-up) and Alipay or WeChat Pay, and "充值" starts the recharge road
// through the application (AppShell::sendPayRequest). Opened by the wallet page, the room
// wallet panel and the cart. The pop-up is modal: while it is open a dimmed backdrop over the
// window takes every touch outside it. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class PayStyleViewController : public platform::ViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate,
                               public platform::TextFieldDelegate {
  public:
    PayStyleViewController();
    ~PayStyleViewController() override;
    void viewDidLoad() override;
    // A page that goes away closes its pop-up, as "取消" does.
    void viewWillDisappear(bool animated) override;

    void payAction();
    void intoMoneyAmountAction(platform::Button* button);
    void initAlert();
    // The pop-up's buttons: tag 0 "取消", tag 1 "确定".
    void actionButton(platform::Button* button);
    void popupAnimation(platform::View& view, double duration);
    void backAction();

    // Whether a typed amount is accepted: a number greater than 0 with at most two decimals.
    static bool acceptsAmount(const std::string& text);

    int numberOfSectionsInTableView(platform::TableView&) override { return 3; }
    int numberOfRowsInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override;
    double heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;
    double heightForHeaderInSection(platform::TableView&, int section) override;
    std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView&,
                                                           int section) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;
    bool textFieldShouldReturn(platform::TextField& field) override;

    int32_t payType = 1;
    std::string stringAmount;
    std::shared_ptr<platform::TextField> amountText;
    std::shared_ptr<platform::View> alertView;
    // The dimmed backdrop over the window that holds the pop-up while it is open.
    std::shared_ptr<platform::View> alertBackdrop;
    std::shared_ptr<platform::TableView> tableView;
    std::vector<std::shared_ptr<platform::Button>> amountButtons;

  private:
    std::shared_ptr<platform::TableViewCell> amountCell(double width);
    void closeAlert();
    std::vector<platform::ScheduledCall> animationSteps_;
    int selectedAmount_ = -1;  // the amount button chosen, none before the row is first built
};
