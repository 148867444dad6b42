// NickNameViewController: the one-field editor of the profile page. Status 1 edits the
// nickname (110046 "KeyEnum" "3", at most 20 characters), 2 the investment style (110046
// "16", 100), 3 the account name, which the server lets a user change once (110048, 100,
// the account character filter, at least 6 characters). The field starts empty. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class NickNameViewController : public platform::ViewController, public platform::TextFieldDelegate {
  public:
    NickNameViewController();
    void viewDidLoad() override;

    void setStatus(int32_t s) { status = s; }
    void setTextString(std::string s) { textString = std::move(s); }
    // The "保存" button.
    void sureSuccess();
    void backAction();

    bool shouldChangeCharactersInRange(platform::TextField& field, platform::TextRange range,
                                       const std::string& replacement) override;
    bool textFieldShouldReturn(platform::TextField&) override { return true; }

    std::shared_ptr<platform::TextField> messageTextField;
    int32_t status = 1;
    int32_t number = 20;
    std::string textString;
};
