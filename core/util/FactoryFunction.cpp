/*
 * Measures text in the system font and wraps DES in two forms: text carried as Base64 over CBC,
 * and raw bytes over ECB. The CBC pair takes a separate vector from the build settings for each
 * direction, so one function does not simply undo the other unless both vectors are equal.
 * Failures come back as an empty optional.
 */
#include "core/util/FactoryFunction.h"

#include "BuildSettings.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Log.h"
#include "platform/render/Font.h"
#include "platform/render/TextMeasure.h"

namespace {

constexpr size_t kMaxCipherBytes = 1024;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A vector of the build settings: 16 hexadecimal digits (others read as 0).
platform::Crypto::DesIv vectorOf(const char* hex) {
    // Starts as zeros, so bytes that a short text does not reach stay 0.
    platform::Crypto::DesIv iv{};
    std::string text = hex;
    for (size_t i = 0; i < iv.size() && 2 * i + 1 < text.size(); ++i) {
        int hi = hexDigit(text[2 * i]);
        int lo = hexDigit(text[2 * i + 1]);
        // One bad digit clears the whole byte: "4G" gives 0, not 4.
        iv[i] = static_cast<uint8_t>(hi < 0 || lo < 0 ? 0 : hi * 16 + lo);
    }
    return iv;
}

// Takes the sequence length from each leading byte, gathers the code point from the bytes after
// it, then checks the range. E9 87 91 has two following bytes and gives U+91D1.
bool validUtf8(const platform::Bytes& b) {
    size_t i = 0;
    while (i < b.size()) {
        uint8_t c = b[i];
        // Counts the bytes that follow the leading one, so a whole sequence is n + 1 long.
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            // A continuation byte on its own, or a byte from F8 up, cannot start a sequence.
            return false;
        }
        for (size_t k = 1; k <= n; ++k) {
            // The bounds test comes first, so a sequence cut off at the end is refused without
            // reading past it.
            if (i + k >= b.size() || (b[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b[i + k] & 0x3F);
        }
        // Refuses code points written longer than needed, such as C0 80 for 0, as well as
        // surrogates and values beyond the Unicode range.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += n + 1;
    }
    return true;
}

}  // namespace

platform::Size FactoryFunction::getSizeWithStrig(const std::optional<std::string>& text,
                                                 platform::Size box, float fontsize) {
    // Only a missing text stops here; an empty one is still measured.
    if (!text) return platform::Size(0, 0);
    return platform::TextMeasure::size(*text, platform::Font::system(fontsize), box);
}

std::optional<std::string> FactoryFunction::decryptUseDES(const std::string& base64,
                                                          const std::string& key) {
    // The CBC functions refuse a short key, whereas the ECB ones hand it to desKey as it is.
    if (key.size() < 8) {
        platform::log("DES: key shorter than 8 bytes");
        return std::nullopt;
    }
    auto cipher = platform::Base64::decodeIgnoringWhitespace(base64);
    if (!cipher) return std::nullopt;
    auto plain = platform::Crypto::desCbcDecrypt(*cipher, platform::Crypto::desKey(key),
                                                 vectorOf(FL_DES_DECRYPT_IV));
    // The error test must come before value() is read. A wrong key can happen to leave valid
    // padding, and the UTF-8 check then rejects most such results.
    if (plain.isError() || !validUtf8(plain.value())) return std::nullopt;
    return platform::toString(plain.value());
}

std::optional<std::string> FactoryFunction::encryptUseDES(const std::string& text,
                                                          const std::string& key) {
    if (key.size() < 8) {
        platform::log("DES: key shorter than 8 bytes");
        return std::nullopt;
    }
    // The limit counts bytes, not characters, and 1,024 itself is refused.
    if (text.size() >= kMaxCipherBytes) return std::nullopt;
    auto cipher = platform::Crypto::desCbcEncrypt(
        platform::toBytes(text), platform::Crypto::desKey(key), vectorOf(FL_DES_ENCRYPT_IV));
    return platform::Base64::encode(cipher);
}

std::optional<platform::Bytes> FactoryFunction::DESEncrypt(const platform::Bytes& data,
                                                           const std::string& key) {
    return platform::Crypto::desEcbEncrypt(data, platform::Crypto::desKey(key));
}

std::optional<platform::Bytes> FactoryFunction::DESDecrypt(const platform::Bytes& data,
                                                           const std::string& key) {
    auto plain = platform::Crypto::desEcbDecrypt(data, platform::Crypto::desKey(key));
    if (plain.isError()) return std::nullopt;
    return plain.moveValue();
}
