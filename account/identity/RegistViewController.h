// RegistViewController: a new account from a name and a password (request 110007), logged in
// at once: the identity is stored, "CLOSEPAGE" is posted (the login page it was pushed from
// closes), the start-up chain runs from the links and the push token is uploaded. Pushed
// from the login page and from the me tab. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class RegistViewController : public platform::ViewController, public platform::TextFieldDelegate {
  public:
    RegistViewController();
    void viewDidLoad() override;

    // The "注册" button: validates, then sends 110007.
    void regist();
    void backAction();
    // The first failing check's text, or "" when the pair may be sent.
    static std::string validationText(const std::string& name, const std::string& password);

    bool shouldChangeCharactersInRange(platform::TextField& field, platform::TextRange range,
                                       const std::string& replacement) override;

    std::shared_ptr<platform::TextField> userNameTextField;
    std::shared_ptr<platform::TextField> userPassTextField;
};
