/*
 * Signs form fields and checks such signatures; verify recomputes the value through sign, so both
 * sides share one rule for building the text.
 */
#include "platform/foundation/PayNotice.h"

#include <cctype>

#include "platform/foundation/Crypto.h"

namespace platform {

std::string PayNotice::sign(const Fields& fields, std::string_view key) {
    std::string text;
    for (const auto& [name, value] : fields) {
        // Fields a=1, b empty and any "sign" with key K give the text "a=1&key=K".
        if (name == "sign" || value.empty()) continue;
        text += name + "=" + value + "&";
    }
    text += "key=";
    text += key;
    std::string hex = Crypto::md5Hex(text);
    for (auto& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

PayNotice::Fields PayNotice::signedFields(Fields fields, std::string_view key) {
    fields["sign"] = sign(fields, key);
    return fields;
}

bool PayNotice::verify(const Fields& fields, std::string_view key) {
    const auto it = fields.find("sign");
    // The length check keeps the indexing below in range, since an MD5 in hexadecimal has 32
    // digits.
    if (it == fields.end() || it->second.size() != 32) return false;
    const std::string expected = sign(fields, key);
    // Compared in full whatever differs first.
    unsigned char diff = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ it->second[i]);
    return diff == 0;
}

}  // namespace platform
