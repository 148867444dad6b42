// Crypto helpers: MD5 and SHA-1 digests, single DES (ECB and CBC, PKCS#7 padding) and
// a cryptographic random source (mbed TLS and the kernel's getrandom underneath).
// Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace platform {

class Crypto {
  public:
    static Bytes md5(std::string_view bytes);
    static Bytes md5(const Bytes& bytes);
    // 32 lower-case hexadecimal digits.
    static std::string md5Hex(std::string_view bytes);
    static Bytes sha1(std::string_view bytes);
    static Bytes sha1(const Bytes& bytes);
    // 40 lower-case hexadecimal digits.
    static std::string sha1Hex(std::string_view bytes);
    static std::string hex(const Bytes& bytes);  // lower case

    using DesKey = std::array<std::uint8_t, 8>;
    using DesIv = std::array<std::uint8_t, 8>;
    // The first 8 bytes of a key text, zero-filled when shorter.
    static DesKey desKey(std::string_view keyText);
    // PKCS#7 padding on encryption; decryption fails on a length that is not whole blocks
    // or on bad padding.
    static Bytes desEcbEncrypt(const Bytes& plain, const DesKey& key);
    [[nodiscard]] static Result<Bytes> desEcbDecrypt(const Bytes& cipher, const DesKey& key);
    static Bytes desCbcEncrypt(const Bytes& plain, const DesKey& key, const DesIv& iv);
    [[nodiscard]] static Result<Bytes> desCbcDecrypt(const Bytes& cipher, const DesKey& key,
                                                     const DesIv& iv);

    // Cryptographically random bytes.
    static Bytes randomBytes(size_t n);
    static std::uint32_t randomUInt32();
    // Uniform in [0, upperBound) (0 when upperBound is 0).
    static std::uint32_t randomUniform(std::uint32_t upperBound);
};

}  // namespace platform
