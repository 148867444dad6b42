// EditViewController: the group's rename page. The name field takes at most 12 characters
// (UTF-16 units, typed or pasted); "完成" sends request 140415 and, on a reply with the
// renamed group, goes back and hands the group entry to the opener. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class EditViewController : public platform::ViewController, public platform::TextFieldDelegate {
  public:
    static constexpr size_t kMaxNameLength = 12;

    platform::Dict groupDict;
    std::function<void(const platform::Dict& group)> finishAction;
    std::shared_ptr<platform::TextField> textfild;
    std::shared_ptr<platform::Button> doneButton;

    void viewDidLoad() override;
    void done();

    bool shouldChangeCharactersInRange(platform::TextField&, platform::TextRange range,
                                       const std::string& replacement) override;
};
