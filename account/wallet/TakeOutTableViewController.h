// TakeOutTableViewController ("提现"): an application to pay part of the balance out (32247).
// Kind 0 asks where the money goes ("支付宝", "微信", "银行卡") and pushes the form of that
// kind: 1 bank card, 2 Alipay, 3 WeChat. "下一步" is on only while every field of the form
// holds text; the server reviews the application. Card numbers, phone numbers and amounts are
// never logged. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class TakeOutTableViewController : public platform::ViewController,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate,
                                   public platform::TextFieldDelegate {
  public:
    TakeOutTableViewController();
    void setKindType(int32_t kind) { kindType = kind; }
    void viewDidLoad() override;

    void nextAction(platform::Button* button);
    void requstChecking();
    void gotoRenZheng();
    void backAction();
    bool textFieldShouldReturn(platform::TextField& field) override;

    int numberOfRowsInSection(platform::TableView&, int) override;
    std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(
        platform::TableView&, const platform::IndexPath& ip) override;
    void didSelectRowAtIndexPath(platform::TableView&, const platform::IndexPath& ip) override;

    int32_t kindType = 0;
    std::vector<std::string> titleArray;
    std::shared_ptr<platform::TextField> name;
    std::shared_ptr<platform::TextField> bank;
    std::shared_ptr<platform::TextField> acount;
    std::shared_ptr<platform::TextField> phone;
    std::shared_ptr<platform::TextField> amount;
    std::shared_ptr<platform::Button> next;
    std::shared_ptr<platform::TableView> tableView;

  private:
    void makeFields();
    // Switches "下一步" on when every field of the form holds text, off otherwise.
    void updateNext();
    bool formComplete() const;
    std::vector<std::shared_ptr<platform::TextField>> rowFields_;
};
