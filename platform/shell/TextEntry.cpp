/*
 * Looks up the current text input afresh for each edit and gives up when there is none; only
 * desktop typing keeps state, a flag that outlives the call.
 */
#include "platform/shell/TextEntry.h"

#include "platform/foundation/Log.h"
#include "platform/ui/TextInput.h"

namespace platform {

namespace {
// Whether the keys typed lately reached no input (and that was logged).
bool& droppingKeys() {
    static bool dropping = false;
    return dropping;
}

size_t characterCount(const std::string& utf8) {
    size_t n = 0;
    // UTF-8 continuation bytes look like 10xxxxxx, so counting the others counts code points: "你好"
    // is six bytes and gives 2.
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}
}  // namespace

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

void TextEntry::typeFromKeyboard(const std::string& text) {
    if (insert(text)) {
        droppingKeys() = false;
        return;
    }
    if (droppingKeys()) return;
    droppingKeys() = true;
    // The count covers this call's text alone; what later calls in the same run lose is never
    // added.
    logf("keys typed with no text input to take them: %zu characters dropped",
         characterCount(text));
}

}  // namespace platform
