#include "platform/shell/TextEntry.h"

#include "platform/ui/TextInput.h"

namespace platform {

bool TextEntry::insert(const std::string& text) {
    auto input = TextInput::current();
    if (!input) return false;
    input->insertText(text);
    return true;
}

bool TextEntry::deleteBackward() {
    auto input = TextInput::current();
    if (!input) return false;
    input->deleteBackward();
    return true;
}

bool TextEntry::pressReturn() {
    return insert("\n");
}

}  // namespace platform
