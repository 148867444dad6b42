// FactoryFunction: measuring a text in the system font (row and label
// heights of many lists) and the DES helpers (the recharge-order reply of the
// wallet is decrypted here). Stateless; main thread (text measurement uses
// the main thread's text context).
#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/render/Geometry.h"

class FactoryFunction {
  public:
    // The bounding size of the text in the system font of that size, laid
    // out in lines within the box; none gives 0 x 0.
    static platform::Size getSizeWithStrig(const std::optional<std::string>& text,
                                           platform::Size box, float fontsize);

    // Base64 text (white space skipped) -> DES-CBC (PKCS#7) with the first 8
    // bytes of the key and the build's decryption vector -> UTF-8 text. None
    // when any step fails or the key has fewer than 8 bytes.
    static std::optional<std::string> decryptUseDES(const std::string& base64,
                                                    const std::string& key);
    // The reverse with the encryption vector: Base64 of the cipher bytes; none
    // for a key under 8 bytes or a text of more than 1,023 bytes.
    static std::optional<std::string> encryptUseDES(const std::string& text,
                                                    const std::string& key);
    // DES-ECB (PKCS#7) of raw bytes; the key's first 8 bytes, zero-filled
    // when shorter. None when the cipher fails.
    static std::optional<platform::Bytes> DESEncrypt(const platform::Bytes& data,
                                                     const std::string& key);
    static std::optional<platform::Bytes> DESDecrypt(const platform::Bytes& data,
                                                     const std::string& key);
};
