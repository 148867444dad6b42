// Fuzzes the rich-text markup parser with service texts of any shape: components, plain text
// and the attributed text built from them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/render/RichTextMarkup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string markup(reinterpret_cast<const char*>(data), size);
    auto parsed = platform::RichTextMarkup::parse(markup);
    const std::string plain = parsed.plainText();
    auto text = parsed.attributedText(platform::Font::system(14), platform::Color::black());
    (void)text.runs();
    // Decoding only ever shortens: every element and entity stands for fewer bytes.
    if (plain.size() > size) __builtin_trap();
    return 0;
}
