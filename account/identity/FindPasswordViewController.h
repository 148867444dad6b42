// FindPasswordViewController ("找回密码"): a new password for the account bound to a phone,
// with an SMS code (request 110020: once to send the code, once to reset). Pushed from the
// login page; no user needs to be logged in. Main thread.
#pragma once

#include <memory>
#include <string>

#include "account/identity/SmsCountdown.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class FindPasswordViewController : public platform::ViewController,
                                   public platform::TextFieldDelegate {
  public:
    FindPasswordViewController();
    void viewDidLoad() override;

    // The parameters: 0 sends the code, 1 resets.
    platform::Dict paramsWithCode(int step) const;
    void checkTelephone();
    void checkPassword();
    void backAction();

    bool shouldChangeCharactersInRange(platform::TextField& field, platform::TextRange range,
                                       const std::string& replacement) override;

    std::shared_ptr<platform::TextField> teleTextField;
    std::shared_ptr<platform::TextField> telePassTextField;
    std::shared_ptr<platform::TextField> passTextField;
    std::shared_ptr<SmsCountdown> countdown;
};
