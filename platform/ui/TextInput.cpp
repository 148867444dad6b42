#include "platform/ui/TextInput.h"

#include "platform/render/AttributedText.h"
#include "platform/ui/Responder.h"

namespace platform {

std::shared_ptr<TextInput> TextInput::current() {
    return std::dynamic_pointer_cast<TextInput>(Responder::currentFirstResponder());
}

std::string replaceUtf16Range(const std::string& text, size_t location, size_t length,
                              const std::string& replacement) {
    size_t a = utf8OffsetOfUtf16(text, location);
    size_t b = utf8OffsetOfUtf16(text, location + length);
    if (b < a) b = a;
    return text.substr(0, a) + replacement + text.substr(b);
}

size_t lastCharacterUtf16Length(const std::string& text) {
    if (text.empty()) return 0;
    size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return utf16Length(std::string_view(text).substr(i));
}

}  // namespace platform
