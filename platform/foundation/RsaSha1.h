// RsaSha1: RSA signatures (PKCS #1 v1.5) over SHA-1, with OpenSSL, and a throw-away key pair
// for peers that need one. Keys are PEM texts; the functions keep no copy of a key and wipe
// their own buffers after use. Any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace platform {

class RsaSha1 {
  public:
    // The signature of `message` with the private key of a PEM block ("PRIVATE KEY" or
    // "RSA PRIVATE KEY"); an error when the key does not load or signing fails.
    [[nodiscard]] static Result<Bytes> sign(std::string_view pemPrivateKey,
                                            std::string_view message);
    // Whether `signature` is the signature of `message` under a PEM public key.
    [[nodiscard]] static bool verify(std::string_view pemPublicKey, std::string_view message,
                                     const Bytes& signature);

    struct KeyPair {
        std::string privatePem;  // PKCS #8 "PRIVATE KEY" block
        std::string publicPem;   // "PUBLIC KEY" block
    };
    // A new key pair of that many bits.
    [[nodiscard]] static Result<KeyPair> generate(int bits);

    // Overwrites a text's bytes with zeros and empties it.
    static void wipe(std::string& secret);
};

}  // namespace platform
