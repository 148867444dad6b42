/*
 * Tests the hashes against known answers, the random generator for changing output, and the key
 * agreement by running both sides in one process. The proof and key material are checked by
 * rebuilding their expected bytes from RtpSha1.
 */
#include "liveaudio/rtp/RtpCrypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

TEST(RtpCrypto, PasswordProofAppendsDecimalNonce) {
    uint8_t a[20], b[20];
    // The largest nonce would print as -1 if it were formatted as signed; 0 below must still give
    // one digit.
    RtpPasswordProof("abcdefg", 4294967295u, a);
    std::string text = "abcdefg4294967295";
    RtpSha1(text.data(), text.size(), b);
    EXPECT_EQ(std::memcmp(a, b, 20), 0);
    RtpPasswordProof("abcdefg", 0, a);
    text = "abcdefg0";
    RtpSha1(text.data(), text.size(), b);
    EXPECT_EQ(std::memcmp(a, b, 20), 0);
}

TEST(RtpCrypto, Sha1AndHmacKnownAnswers) {
    uint8_t d[20];
    RtpSha1("abc", 3, d);
    // Only the first and last digest bytes are compared, enough to catch a wrong input or byte
    // order.
    EXPECT_EQ(d[0], 0xA9);
    EXPECT_EQ(d[19], 0x9D);
    // RFC 2202 case 2.
    RtpHmacSha1("Jefe", 4, "what do ya want for nothing?", 28, d);
    EXPECT_EQ(d[0], 0xEF);
    EXPECT_EQ(d[1], 0xFC);
    EXPECT_EQ(d[19], 0x79);
}

TEST(RtpCrypto, RandomBytesDiffer) {
    uint8_t a[64] = {}, b[64] = {};
    ASSERT_TRUE(RtpRandomBytes(a, sizeof(a)));
    ASSERT_TRUE(RtpRandomBytes(b, sizeof(b)));
    EXPECT_NE(std::memcmp(a, b, sizeof(a)), 0);
    EXPECT_FALSE(RtpRandomBytes(nullptr, 4));
}

TEST(RtpCrypto, KeyAgreementBothSidesAgree) {
    std::unique_ptr<CRtpKeyAgreement> client(CRtpKeyAgreement::Create());
    std::unique_ptr<CRtpKeyAgreement> server(CRtpKeyAgreement::Create());
    ASSERT_TRUE(client && server);
    uint8_t s1[128], s2[128];
    size_t n1 = 0, n2 = 0;
    ASSERT_TRUE(client->ComputeShared(server->GetPublicValue(), s1, n1));
    ASSERT_TRUE(server->ComputeShared(client->GetPublicValue(), s2, n2));
    // The lengths must agree too, since the key material hashes only that many bytes.
    EXPECT_EQ(n1, n2);
    EXPECT_EQ(std::memcmp(s1, s2, 128), 0);
    uint8_t bad[128] = {};  // 0 is out of range
    EXPECT_FALSE(client->ComputeShared(bad, s1, n1));
    // The text is not hexadecimal, so creation fails while reading the prime.
    EXPECT_EQ(CRtpKeyAgreement::CreateWith("zz", "4"), nullptr);
}

TEST(RtpCrypto, KeyMaterialOfShortSharedValue) {
    uint8_t shared[128] = {};
    for (int i = 0; i < 127; ++i) shared[i] = uint8_t(i + 1);  // 127 significant bytes
    uint8_t material[64];
    RtpKeyMaterial(shared, 127, material);
    uint8_t digest[20];
    RtpSha1(shared, 127, digest);
    EXPECT_EQ(std::memcmp(material, digest, 20), 0);
    // 20 digest bytes and 44 copied bytes fill the 64.
    EXPECT_EQ(std::memcmp(material + 20, shared + 20, 44), 0);
}
