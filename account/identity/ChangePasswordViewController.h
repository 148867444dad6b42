// ChangePasswordViewController ("修改密码"): the logged-in user replaces the password, giving
// the old one (request 110026). Pushed from the profile page. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class ChangePasswordViewController : public platform::ViewController,
                                     public platform::TextFieldDelegate {
  public:
    ChangePasswordViewController();
    void viewDidLoad() override;

    // The "确认" button: validates, then sends 110026.
    void changePass();
    void backAction();

    bool shouldChangeCharactersInRange(platform::TextField& field, platform::TextRange range,
                                       const std::string& replacement) override;

    std::shared_ptr<platform::TextField> oldPassword;
    std::shared_ptr<platform::TextField> newPassword;
    std::shared_ptr<platform::TextField> twoNewPassword;
};
