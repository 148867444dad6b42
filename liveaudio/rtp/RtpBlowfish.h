// Blowfish cipher of the live-audio handshake and of the secure link's payload.
// Sixteen rounds with the standard initial state; the key (1 to 64 bytes) is
// used cyclically to fill the P-array. Every whole 8-byte block is handled with
// both 32-bit halves read and written little-endian; the len mod 8 tail bytes
// are XORed with the first key byte. No chaining, no padding: the output has the
// length of the input. Used by the TCP sessions on reactor threads and by the
// caller's send thread; a keyed cipher is only read, so sharing it is safe.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint32_t kRtpBlowfishInitP[18];
extern const uint32_t kRtpBlowfishInitS[4][256];

class CRtpBlowfish {
  public:
    static constexpr size_t kMaxKeySize = 64;

    CRtpBlowfish() = default;
    CRtpBlowfish(const CRtpBlowfish&) = delete;
    CRtpBlowfish& operator=(const CRtpBlowfish&) = delete;
    ~CRtpBlowfish();

    // Runs the key schedule; false (and unkeyed) for a null key or a size
    // outside 1 to 64.
    [[nodiscard]] bool SetKey(const void* key, size_t size);
    bool IsKeyed() const { return m_keySize != 0; }
    const uint8_t* GetKey() const { return m_key; }
    size_t GetKeySize() const { return m_keySize; }

    // One block as two halves.
    void EncryptBlock(uint32_t& left, uint32_t& right) const;
    void DecryptBlock(uint32_t& left, uint32_t& right) const;

    // Whole blocks little-endian, then the tail rule; in place. No effect
    // while unkeyed.
    void Encipher(void* data, size_t size) const;
    void Decipher(void* data, size_t size) const;

  private:
    uint32_t F(uint32_t x) const;

    uint32_t m_p[18] = {};
    uint32_t m_s[4][256] = {};
    uint8_t m_key[kMaxKeySize] = {};
    size_t m_keySize = 0;
};

// Payload cipher of the secure link. Mode 1 (XOR): each whole block XORed with
// key bytes 0 to 7, the tail with key byte 0. Mode 0 (block): the cipher above.
enum : uint8_t { kRtpCipherModeBlock = 0, kRtpCipherModeXor = 1 };
void RtpPayloadEncipher(const CRtpBlowfish& cipher, void* data, size_t size, uint8_t mode);
void RtpPayloadDecipher(const CRtpBlowfish& cipher, void* data, size_t size, uint8_t mode);
