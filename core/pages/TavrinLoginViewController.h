// TavrinLoginViewController: the account-opening application form ("官方开户平台"): a name
// field, a phone field and the button "立即申请", which checks them and sends request 111003.
// Presented modally inside an XXNavigationController; its back button dismisses it.
// Main thread.
#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class TavrinLoginViewController : public platform::ViewController {
  public:
    TavrinLoginViewController();
    void viewDidLoad() override;
    // The button's action: checks the fields and sends the application.
    void apply();
    void backAction();

    std::shared_ptr<platform::TextField> nameField;
    std::shared_ptr<platform::TextField> phoneField;
    std::shared_ptr<platform::Button> applyButton;
};
