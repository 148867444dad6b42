// InputTextView: a text view that never takes the focus itself (so no keyboard appears);
// when `noShowKeyboard` is set, a tap that would focus it runs `tapTextAction` instead.
// ShowTableView: an empty view class. The application's toolbox; nothing shows them yet.
// Main thread.
#pragma once

#include <functional>

#include "platform/ui/TextView.h"

class InputTextView : public platform::TextView {
  public:
    using platform::TextView::TextView;
    bool becomeFirstResponder() override;

    bool noShowKeyboard = false;
    std::function<void(InputTextView&)> tapTextAction;
};

class ShowTableView : public platform::View {
  public:
    using platform::View::View;
};
