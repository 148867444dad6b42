/*
 * Picks the input that receives keys, and edits UTF-8 text by ranges counted in UTF-16 units.
 */
#include "platform/ui/TextInput.h"

#include "platform/render/AttributedText.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Responder.h"
#include "platform/ui/View.h"

namespace platform {

std::shared_ptr<TextInput> TextInput::current() {
    auto input = std::dynamic_pointer_cast<TextInput>(Responder::currentFirstResponder());
    if (!input) return nullptr;
    // A modal alert takes the keys: an input behind it gets none (the alert's own fields do).
    auto alerts = AlertView::visibleAlerts();
    if (!alerts.empty()) {
        auto* view = dynamic_cast<View*>(input.get());
        // Only the last alert in the list counts; inputs in the others get no keys either.
        if (!view || !view->isDescendantOf(alerts.back().get())) return nullptr;
    }
    return input;
}

std::string replaceUtf16Range(const std::string& text, size_t location, size_t length,
                              const std::string& replacement) {
    size_t a = utf8OffsetOfUtf16(text, location);
    size_t b = utf8OffsetOfUtf16(text, location + length);
    // If location + length wraps round, the end can fall before the start; the edit then becomes a
    // plain insertion.
    if (b < a) b = a;
    return text.substr(0, a) + replacement + text.substr(b);
}

size_t lastCharacterUtf16Length(const std::string& text) {
    if (text.empty()) return 0;
    size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    // Stepping back over continuation bytes finds the lead byte: in "a😀", i goes from 4 to 1,
    // giving 2.
    return utf16Length(std::string_view(text).substr(i));
}

}  // namespace platform
