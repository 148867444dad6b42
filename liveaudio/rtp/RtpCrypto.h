// Hashes, random bytes and the Diffie-Hellman key agreement of the live-audio
// handshake, on mbed TLS. Called by the TCP sessions on reactor threads and by
// the server listener; every function is safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "liveaudio/transport/ProCopyDisabled.h"

// SHA-1 (FIPS 180-1) of the bytes into a 20-byte digest.
void RtpSha1(const void* data, size_t size, uint8_t digest[20]);

// HMAC-SHA1 (RFC 2104).
void RtpHmacSha1(const void* key, size_t keySize, const void* data, size_t size,
                 uint8_t digest[20]);

// Fills the buffer from the process's CTR-DRBG generator (seeded once from the
// system's entropy). False when the generator cannot be seeded or fails.
[[nodiscard]] bool RtpRandomBytes(void* buffer, size_t size);

// Random generator callback in the shape mbed TLS expects (context unused).
int RtpRandomCallback(void* context, unsigned char* output, size_t size);

// The handshake proof: SHA-1 of the password text followed by the nonce in
// decimal ("%u": no leading zeros, no separator, no terminator).
void RtpPasswordProof(const char* password, uint32_t nonce, uint8_t digest[20]);

// The Diffie-Hellman state of one secure link: prime from the build setting,
// generator 4, a fresh private value. Public and shared values are 128-byte
// big-endian numbers (the byte length of the 1024-bit prime).
class CRtpKeyAgreement : public CProCopyDisabled {
  public:
    static constexpr size_t kValueSize = 128;

    // Null when the prime cannot be read or the public value cannot be made.
    static CRtpKeyAgreement* Create();
    // As Create, with another prime (hexadecimal text) and generator.
    static CRtpKeyAgreement* CreateWith(const char* primeHex, const char* generatorHex);
    ~CRtpKeyAgreement() override;

    const uint8_t* GetPublicValue() const { return m_public; }

    // Reads the peer's public value and computes the shared value into a
    // 128-byte buffer (zero-filled beyond its length); size gets its byte
    // length (128 unless it has leading zero bytes). False for a public value
    // out of range or a failure of the library.
    [[nodiscard]] bool ComputeShared(const uint8_t peerPublic[kValueSize],
                                     uint8_t shared[kValueSize], size_t& size);

  private:
    CRtpKeyAgreement();
    struct Impl;
    Impl* m_impl;
    uint8_t m_public[kValueSize] = {};
};

// Key material of an agreed key: SHA-1 over the shared value's significant
// bytes, followed by bytes 20 to 63 of the shared-value buffer.
void RtpKeyMaterial(const uint8_t shared[CRtpKeyAgreement::kValueSize], size_t sharedSize,
                    uint8_t material[64]);
