// Shared by the text field and the text view: keeping the keyboard up while
// focus moves from one text input to another. Internal to platform/ui.
#pragma once

namespace platform::text_editing {

// True while a text input takes focus from another (the keyboard stays).
bool& switchingFocus();

}  // namespace platform::text_editing
