/*
 * Enciphers and deciphers payloads in place with Blowfish, or with a plain XOR when the mode asks
 * for it. SetKey has to succeed first: without a key the data is left as it is. Whole 8-byte
 * blocks go through the chosen method and the remaining bytes are XORed with the first key byte,
 * so the size never changes. Both ends need the same key and the same mode bit.
 */
#include "liveaudio/rtp/RtpBlowfish.h"

#include <cstring>

namespace {

uint32_t LoadLe32(const uint8_t* p) {
    // Built byte by byte, so the result does not depend on the byte order of the machine.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void StoreLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

}  // namespace

CRtpBlowfish::~CRtpBlowfish() {
    // Key material does not outlive the cipher.
    volatile uint8_t* k = m_key;
    // The writes go through a volatile pointer, because plain stores to an object about to die
    // could be optimized away.
    for (size_t i = 0; i < sizeof(m_key); ++i) k[i] = 0;
}

uint32_t CRtpBlowfish::F(uint32_t x) const {
    return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xFF]) ^ m_s[2][(x >> 8) & 0xFF]) +
           m_s[3][x & 0xFF];
}

void CRtpBlowfish::EncryptBlock(uint32_t& left, uint32_t& right) const {
    uint32_t l = left;
    uint32_t r = right;
    for (int i = 0; i < 16; ++i) {
        l ^= m_p[i];
        r ^= F(l);
        uint32_t t = l;
        l = r;
        r = t;
    }
    // Undoes the swap of the last round before the two remaining subkeys are applied.
    uint32_t t = l;
    l = r;
    r = t;
    r ^= m_p[16];
    l ^= m_p[17];
    left = l;
    right = r;
}

void CRtpBlowfish::DecryptBlock(uint32_t& left, uint32_t& right) const {
    uint32_t l = left;
    uint32_t r = right;
    // The same rounds with the subkeys in reverse order, 17 down to 2, then 1 and 0 after the
    // loop.
    for (int i = 17; i > 1; --i) {
        l ^= m_p[i];
        r ^= F(l);
        uint32_t t = l;
        l = r;
        r = t;
    }
    uint32_t t = l;
    l = r;
    r = t;
    r ^= m_p[1];
    l ^= m_p[0];
    left = l;
    right = r;
}

bool CRtpBlowfish::SetKey(const void* key, size_t size) {
    // Cleared first, so a refused key leaves the cipher unkeyed even if an earlier one was set.
    m_keySize = 0;
    if (key == nullptr || size == 0 || size > kMaxKeySize) return false;
    std::memcpy(m_key, key, size);
    std::memcpy(m_p, kRtpBlowfishInitP, sizeof(m_p));
    std::memcpy(m_s, kRtpBlowfishInitS, sizeof(m_s));
    size_t j = 0;
    for (int i = 0; i < 18; ++i) {
        uint32_t word = 0;
        for (int b = 0; b < 4; ++b) {
            word = (word << 8) | m_key[j];
            // The key repeats as often as needed: with 5 bytes, the first word takes bytes 0 to 3
            // and the second 4, 0, 1, 2.
            j = (j + 1) % size;
        }
        m_p[i] ^= word;
    }
    uint32_t l = 0;
    uint32_t r = 0;
    for (int i = 0; i < 18; i += 2) {
        // Each encryption uses the entries replaced so far and continues from the previous result,
        // so the order of these loops is part of the key schedule.
        EncryptBlock(l, r);
        m_p[i] = l;
        m_p[i + 1] = r;
    }
    for (auto& box : m_s) {
        for (int i = 0; i < 256; i += 2) {
            EncryptBlock(l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
    m_keySize = size;
    return true;
}

void CRtpBlowfish::Encipher(void* data, size_t size) const {
    if (data == nullptr || m_keySize == 0) return;
    auto* p = static_cast<uint8_t*>(data);
    size_t whole = size / 8 * 8;
    for (size_t i = 0; i < whole; i += 8) {
        uint32_t l = LoadLe32(p + i);
        uint32_t r = LoadLe32(p + i + 4);
        EncryptBlock(l, r);
        StoreLe32(p + i, l);
        StoreLe32(p + i + 4, r);
    }
    // For 20 bytes, 16 are enciphered as blocks and the last 4 land here. XOR undoes itself, so
    // Decipher ends with the same step.
    for (size_t i = whole; i < size; ++i) p[i] ^= m_key[0];
}

void CRtpBlowfish::Decipher(void* data, size_t size) const {
    if (data == nullptr || m_keySize == 0) return;
    auto* p = static_cast<uint8_t*>(data);
    size_t whole = size / 8 * 8;
    for (size_t i = 0; i < whole; i += 8) {
        uint32_t l = LoadLe32(p + i);
        uint32_t r = LoadLe32(p + i + 4);
        DecryptBlock(l, r);
        StoreLe32(p + i, l);
        StoreLe32(p + i + 4, r);
    }
    for (size_t i = whole; i < size; ++i) p[i] ^= m_key[0];
}

namespace {

void XorPayload(const CRtpBlowfish& cipher, void* data, size_t size) {
    if (data == nullptr || !cipher.IsKeyed()) return;
    auto* p = static_cast<uint8_t*>(data);
    const uint8_t* k = cipher.GetKey();
    // A key shorter than 8 bytes repeats cyclically over the block.
    size_t ks = cipher.GetKeySize();
    size_t whole = size / 8 * 8;
    // A 3-byte key gives the pattern 0, 1, 2, 0, 1, 2, 0, 1, restarted at every block; of a key
    // longer than 8 bytes only the first 8 are used.
    for (size_t i = 0; i < whole; ++i) p[i] ^= k[(i % 8) % ks];
    for (size_t i = whole; i < size; ++i) p[i] ^= k[0];
}

}  // namespace

void RtpPayloadEncipher(const CRtpBlowfish& cipher, void* data, size_t size, uint8_t mode) {
    // Only the lowest bit decides; the other bits of mode are ignored.
    if (mode & 1) {
        XorPayload(cipher, data, size);
    } else {
        cipher.Encipher(data, size);
    }
}

void RtpPayloadDecipher(const CRtpBlowfish& cipher, void* data, size_t size, uint8_t mode) {
    if (mode & 1) {
        // The same helper serves both directions, since a second XOR restores the data.
        XorPayload(cipher, data, size);
    } else {
        cipher.Decipher(data, size);
    }
}
