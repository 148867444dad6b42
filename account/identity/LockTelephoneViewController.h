// LockTelephoneViewController ("绑定手机"): binds a phone to the logged-in user with an SMS
// code (request 110024: once to send the code, once to bind). Pushed from the profile page
// and from the me tab. Main thread.
#pragma once

#include <memory>
#include <string>

#include "account/identity/SmsCountdown.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class LockTelephoneViewController : public platform::ViewController,
                                    public platform::TextFieldDelegate {
  public:
    LockTelephoneViewController();
    void viewDidLoad() override;

    // The parameters: 0 sends the code, 1 binds.
    platform::Dict checkCodeTag(int step) const;
    void checkNum();
    void regist();
    void backAction();

    bool shouldChangeCharactersInRange(platform::TextField& field, platform::TextRange range,
                                       const std::string& replacement) override;

    std::shared_ptr<platform::TextField> telephoneNum;
    std::shared_ptr<platform::TextField> checkNumField;
    std::shared_ptr<SmsCountdown> countdown;
};
