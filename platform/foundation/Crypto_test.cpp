/*
 * Checks digests, DES, random numbers, Base64 and notice signing against known answers, round
 * trips and inputs that must be refused. The known answers matter beside the round trips, because
 * an error made alike in both directions would cancel out there. ASSERT is used where a later line
 * slices or unwraps the result, so a failure stops the test before that access.
 */
#include "platform/foundation/Crypto.h"

#include <gtest/gtest.h>

#include "platform/foundation/Base64.h"
#include "platform/foundation/PayNotice.h"

namespace platform {
namespace {

// Takes two digits at a time; an odd last digit is dropped, and std::stoi throws when a pair does
// not start with a number.
Bytes fromHex(std::string_view h) {
    Bytes out;
    for (size_t i = 0; i + 1 < h.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

TEST(Crypto, DigestKnownVectors) {
    EXPECT_EQ(Crypto::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Crypto::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // Text beyond ASCII is hashed as its raw bytes; just the digest length is checked.
    EXPECT_EQ(Crypto::md5Hex("http://例子.cn/a.png").size(), 32u);
    EXPECT_EQ(Crypto::sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Crypto::sha1(Bytes{}).size(), 20u);
}

TEST(Crypto, DesEcbKnownVectorAndRoundTrip) {
    Crypto::DesKey key;
    auto k = fromHex("133457799BBCDFF1");
    std::copy(k.begin(), k.end(), key.begin());
    Bytes cipher = Crypto::desEcbEncrypt(fromHex("0123456789ABCDEF"), key);
    ASSERT_EQ(cipher.size(), 16u);  // one data block and one padding block
    // The known answer covers the data block; the second block is the encryption of eight padding
    // bytes of 8.
    EXPECT_EQ(Crypto::hex(Bytes(cipher.begin(), cipher.begin() + 8)), "85e813540f0ab405");
    auto plain = Crypto::desEcbDecrypt(cipher, key);
    ASSERT_TRUE(plain.isOk());
    EXPECT_EQ(Crypto::hex(plain.value()), "0123456789abcdef");
}

TEST(Crypto, DesCbcKnownVectorAndRoundTrip) {
    Crypto::DesKey key;
    Crypto::DesIv iv;
    auto k = fromHex("0123456789abcdef");
    auto v = fromHex("1234567890abcdef");
    std::copy(k.begin(), k.end(), key.begin());
    std::copy(v.begin(), v.end(), iv.begin());
    Bytes cipher = Crypto::desCbcEncrypt(toBytes("Now is the time for all "), key, iv);
    // The text is exactly 24 bytes, so padding adds a full block to make 32, and the comparison
    // below leaves that block out.
    ASSERT_EQ(cipher.size(), 32u);
    EXPECT_EQ(Crypto::hex(Bytes(cipher.begin(), cipher.begin() + 24)),
              "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6");
    auto plain = Crypto::desCbcDecrypt(cipher, key, iv);
    ASSERT_TRUE(plain.isOk());
    EXPECT_EQ(toString(plain.value()), "Now is the time for all ");
}

TEST(Crypto, DesRejectsBadInputAsErrors) {
    auto key = Crypto::desKey("short");  // zero-filled to 8 bytes
    EXPECT_EQ(key[5], 0);
    EXPECT_TRUE(Crypto::desEcbDecrypt(Bytes{1, 2, 3}, key).isError());
    EXPECT_TRUE(Crypto::desEcbDecrypt(Bytes{}, key).isError());
    Bytes cipher = Crypto::desEcbEncrypt(toBytes("充值订单"), key);
    auto wrongKey = Crypto::desKey("otherkey");
    auto r = Crypto::desEcbDecrypt(cipher, wrongKey);
    // A wrong key normally yields bad padding, but garbage can pass by chance, for instance when
    // its last byte is 1. Either outcome is accepted as long as the text differs.
    if (r.isOk()) {
        EXPECT_NE(toString(r.value()), "充值订单");
    }
    EXPECT_EQ(toString(Crypto::desEcbDecrypt(cipher, key).value()), "充值订单");
}

TEST(Crypto, RandomSource) {
    EXPECT_EQ(Crypto::randomBytes(33).size(), 33u);
    // Two equal 16-byte draws have a chance of 1 in 2^128, so a failure here points to a broken
    // source.
    EXPECT_NE(Crypto::randomBytes(16), Crypto::randomBytes(16));
    for (int i = 0; i < 100; ++i) EXPECT_LT(Crypto::randomUniform(7), 7u);
}

TEST(Base64, EncodesWithPaddingAndNoLineBreaks) {
    // Lengths 0 to 6 cover each remainder modulo 3: one left-over byte ends in "==", two end in
    // "=", none needs no padding.
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (auto& c : cases) {
        EXPECT_EQ(Base64::encode(std::string_view(c.plain)), c.encoded);
        auto d = Base64::decode(c.encoded);
        ASSERT_TRUE(d.has_value()) << c.encoded;
        EXPECT_EQ(toString(*d), c.plain);
    }
    // 300 bytes become 400 characters, well past the 64 or 76 columns at which PEM and MIME
    // encoders break lines.
    std::string big = Base64::encode(Bytes(300, 0xAB));
    EXPECT_EQ(big.find('\n'), std::string::npos);
    EXPECT_EQ(*Base64::decode(big), Bytes(300, 0xAB));
}

TEST(Base64, StrictAndWhitespaceTolerantDecoding) {
    // In order: padding missing, padding too short, a line break, a blank, a lone data character,
    // data after padding, a character of the URL-safe alphabet, and non-ASCII text.
    for (const char* bad :
         {"Zg", "Zg=", "Zm9v\nYg==", "Zm9v Yg==", "Z===", "Zg==Zg==", "Zm9-", "中文"}) {
        EXPECT_FALSE(Base64::decode(bad).has_value()) << bad;
    }
    EXPECT_EQ(toString(*Base64::decodeIgnoringWhitespace("Zm9v\r\nYmFy\n")), "foobar");
    EXPECT_EQ(toString(*Base64::decodeIgnoringWhitespace(" Zm9v Yg== ")), "foob");
    EXPECT_FALSE(Base64::decodeIgnoringWhitespace("Zm9v*Yg==").has_value());
    // Tolerance covers white space only: six characters without padding still fail.
    EXPECT_FALSE(Base64::decodeIgnoringWhitespace("Zm9vYg").has_value());
}

TEST(PayNotice, SignsTheSortedFieldsAndVerifiesOnlyTheSameOnes) {
    // Sorted by name, the empty value and "sign" left out, the key last.
    const PayNotice::Fields fields = {{"b", "2"}, {"a", "1"}, {"c", ""}, {"sign", "old"}};
    std::string expected = Crypto::md5Hex("a=1&b=2&key=k");
    // md5Hex gives lower-case digits while the signature is expected in upper case.
    for (auto& c : expected) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(PayNotice::sign(fields, "k"), expected);
    // The input already holds a stale "sign"; good can verify only if that value was replaced.
    const auto good = PayNotice::signedFields(fields, "k");
    EXPECT_TRUE(PayNotice::verify(good, "k"));
    EXPECT_FALSE(PayNotice::verify(good, "other key"));
    auto changed = good;
    // The signature made for b=2 is still in the map, so it no longer matches the fields.
    changed["b"] = "3";
    EXPECT_FALSE(PayNotice::verify(changed, "k"));
    EXPECT_FALSE(PayNotice::verify({{"a", "1"}}, "k"));  // unsigned
}

}  // namespace
}  // namespace platform
