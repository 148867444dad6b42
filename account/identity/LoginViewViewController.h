// LoginViewViewController: where a guest becomes a logged-in user: name-and-password login
// (request 110008), one-key entry (11013), and the ways to registration and password
// recovery. On success it writes the identity, closes itself 1.0 s later, runs the start-up
// chain from the links onward and uploads the push token; once dismissed it tells its
// delegate (intoPlayNow). Presented inside an XXNavigationController by any page whose action
// needs a user; observes "CLOSEPAGE" (a registration pushed from here). Main thread.
#pragma once

#include <memory>
#include <string>

#include "core/ui/LoginPage.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class LoginViewViewController : public platform::ViewController,
                                public platform::TextFieldDelegate,
                                public platform::AlertViewDelegate,
                                public LoginPage {
  public:
    LoginViewViewController();
    void viewDidLoad() override;

    void setDelegete(std::weak_ptr<LoginPageDelegate> delegete) override { delegete_ = delegete; }
    std::shared_ptr<LoginPageDelegate> delegete() const override { return delegete_.lock(); }

    void login();
    void registerLogin();
    void regist();
    void findPassword();
    void backAction();
    // closeSelf 1.0 s later.
    void isclosePage();
    void closeSelf();
    static std::string getErrorStringWithCode(long long code);

    bool shouldChangeCharactersInRange(platform::TextField& field, platform::TextRange range,
                                       const std::string& replacement) override;
    void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;

    std::shared_ptr<platform::TextField> userNameTextField;
    std::shared_ptr<platform::TextField> userPassTextField;
    std::shared_ptr<platform::Button> loginButton;

  private:
    void identityReply(const platform::Value& reply, bool oneKey, const std::string& typedName);
    std::weak_ptr<LoginPageDelegate> delegete_;
    platform::ScheduledCall closeCall_;
    bool closing_ = false;
};
