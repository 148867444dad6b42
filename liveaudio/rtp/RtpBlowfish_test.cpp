/*
 * Checks the cipher three ways: against a published answer, against mbed TLS as an independent
 * reference, and by deciphering what was enciphered. The remaining tests cover key size limits,
 * the tail rule and the two payload modes. Input comes from a fixed formula, so a failure repeats
 * exactly on the next run.
 */
#include "liveaudio/rtp/RtpBlowfish.h"

#include <gtest/gtest.h>
#include <mbedtls/blowfish.h>

#include <cstring>
#include <vector>

namespace {

// Byte i is seed + 37 * i + i / 8 modulo 256, so neighbouring bytes and blocks differ. With seed
// 50, byte 0 is 50, byte 1 is 87 and byte 8 is 50 + 296 + 1 = 347, stored as 91.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 37 + (i >> 3));
    return v;
}

// Reverses four bytes in place: 1 2 3 4 becomes 4 3 2 1. It is its own inverse, so the same helper
// serves before and after the reference call.
void Swap32(uint8_t* b) {
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
}

}  // namespace

// The published test vector (Schneier): key 0..0, plain 0..0 -> 4EF997456198DD78,
// read big-endian halves.
TEST(RtpBlowfish, PublishedVector) {
    CRtpBlowfish c;
    const uint8_t key[8] = {};
    ASSERT_TRUE(c.SetKey(key, 8));
    uint32_t l = 0, r = 0;
    c.EncryptBlock(l, r);
    EXPECT_EQ(l, 0x4EF99745u);
    EXPECT_EQ(r, 0x6198DD78u);
    // Decrypts the same two variables in place, so they must return to the plain halves.
    c.DecryptBlock(l, r);
    EXPECT_EQ(l, 0u);
    EXPECT_EQ(r, 0u);
}

// Against mbed TLS on every key length both accept (4 to 56 bytes): mbed TLS
// reads the halves big-endian, ours little-endian, so the halves are swapped.
TEST(RtpBlowfish, MatchesMbedTlsWithSwappedHalves) {
    for (size_t keySize = 4; keySize <= 56; ++keySize) {
        std::vector<uint8_t> key = Bytes(keySize, uint8_t(keySize));
        CRtpBlowfish ours;
        ASSERT_TRUE(ours.SetKey(key.data(), key.size()));
        mbedtls_blowfish_context ref;
        mbedtls_blowfish_init(&ref);
        // The library takes the key length in bits: 4 bytes give 32 and 56 bytes give 448.
        ASSERT_EQ(mbedtls_blowfish_setkey(&ref, key.data(), unsigned(keySize * 8)), 0);
        std::vector<uint8_t> plain = Bytes(64, uint8_t(keySize * 3));
        std::vector<uint8_t> mine = plain;
        ours.Encipher(mine.data(), mine.size());
        // Without chaining, each block of the 64-byte result depends only on the plain block at
        // the same offset, so single-block ECB calls can be compared one by one.
        for (size_t b = 0; b < 64; b += 8) {
            uint8_t in[8], out[8];
            std::memcpy(in, plain.data() + b, 8);
            Swap32(in);
            Swap32(in + 4);
            ASSERT_EQ(mbedtls_blowfish_crypt_ecb(&ref, MBEDTLS_BLOWFISH_ENCRYPT, in, out), 0);
            Swap32(out);
            Swap32(out + 4);
            ASSERT_EQ(std::memcmp(out, mine.data() + b, 8), 0) << keySize << " " << b;
        }
        ours.Decipher(mine.data(), mine.size());
        EXPECT_EQ(mine, plain);
        mbedtls_blowfish_free(&ref);
    }
}

TEST(RtpBlowfish, KeySizesAndTail) {
    CRtpBlowfish c;
    // Only key[0] is 0x5C, the rest are zero, so the expected tail mask stays 0x5C for each size
    // tried below. The array has 65 bytes to allow a size one above the limit.
    uint8_t key[65] = {0x5C};
    EXPECT_FALSE(c.SetKey(key, 0));
    EXPECT_FALSE(c.SetKey(key, 65));
    EXPECT_FALSE(c.SetKey(nullptr, 8));
    // Sizes 57 and 64 lie beyond what the mbed TLS comparison can reach.
    for (size_t size : {size_t(1), size_t(3), size_t(57), size_t(64)}) {
        ASSERT_TRUE(c.SetKey(key, size));
        // 204 bytes are 25 whole blocks (200 bytes) and a tail of 4.
        std::vector<uint8_t> plain = Bytes(204, 9);
        std::vector<uint8_t> data = plain;
        c.Encipher(data.data(), data.size());
        EXPECT_NE(std::memcmp(data.data(), plain.data(), 200), 0);
        for (size_t i = 200; i < 204; ++i) EXPECT_EQ(data[i], plain[i] ^ 0x5C);
        c.Decipher(data.data(), data.size());
        EXPECT_EQ(data, plain);
    }
}

TEST(RtpBlowfish, PayloadModes) {
    CRtpBlowfish c;
    std::vector<uint8_t> key = Bytes(16, 1);
    ASSERT_TRUE(c.SetKey(key.data(), key.size()));
    // Ten bytes make one whole block and two tail bytes; byte 9 must use key[0] again, not key[1].
    std::vector<uint8_t> plain = Bytes(10, 50);
    std::vector<uint8_t> x = plain;
    RtpPayloadEncipher(c, x.data(), x.size(), kRtpCipherModeXor);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(x[i], plain[i] ^ key[i]);
    EXPECT_EQ(x[8], plain[8] ^ key[0]);
    EXPECT_EQ(x[9], plain[9] ^ key[0]);
    RtpPayloadDecipher(c, x.data(), x.size(), kRtpCipherModeXor);
    EXPECT_EQ(x, plain);

    // Shorter than a block, so block mode applies nothing but the tail rule.
    std::vector<uint8_t> three = {1, 2, 3};
    RtpPayloadEncipher(c, three.data(), 3, kRtpCipherModeBlock);
    EXPECT_EQ(three, (std::vector<uint8_t>{uint8_t(1 ^ key[0]), uint8_t(2 ^ key[0]),
                                           uint8_t(3 ^ key[0])}));
    // Ten whole blocks and no tail: block mode must give the same bytes as calling Encipher
    // directly.
    std::vector<uint8_t> eighty = Bytes(80, 3);
    std::vector<uint8_t> e = eighty;
    RtpPayloadEncipher(c, e.data(), 80, kRtpCipherModeBlock);
    std::vector<uint8_t> viaCipher = eighty;
    c.Encipher(viaCipher.data(), 80);
    EXPECT_EQ(e, viaCipher);
    RtpPayloadDecipher(c, e.data(), 80, kRtpCipherModeBlock);
    EXPECT_EQ(e, eighty);
}
