/*
 * Tests the DES helpers and text measuring against the platform's own cipher and Base64 functions.
 * serviceCipher plays the sender for the decryption tests, while the encryption test decrypts the
 * result itself. The remaining tests cover the ECB pair and wrapped text.
 */
#include "core/util/FactoryFunction.h"

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Crypto.h"

namespace {

// Needs 16 digits. std::stoi throws when a pair does not begin with a hexadecimal digit, so a
// malformed setting fails the test instead of turning into zeros.
platform::Crypto::DesIv iv(const char* hex) {
    platform::Crypto::DesIv out{};
    for (size_t i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
    return out;
}

// What the service sends: the Base64 text of the DES-CBC cipher of a text.
std::string serviceCipher(const std::string& text, const std::string& key) {
    // Uses the decryption vector because decryptUseDES has to undo this.
    return platform::Base64::encode(platform::Crypto::desCbcEncrypt(
        platform::toBytes(text), platform::Crypto::desKey(key), iv(FL_DES_DECRYPT_IV)));
}

const std::string kKey = "k3y-of-the-build";
// The Chinese subject puts multi-byte sequences through the UTF-8 check.
const std::string kReply =
    R"({"partner":"2088","seller":"pay@example.com","out_trade_no":"20150101000001",)"
    R"("subject":"充值","total_fee":"10.00","notify_url":"http://127.0.0.1/notify"})";

}  // namespace

TEST(FactoryFunction, DecryptsTheRechargeReplyWithOrWithoutLineBreaks) {
    std::string base64 = serviceCipher(kReply, kKey);
    // More than 128 characters guarantees at least three lines when wrapped at 64.
    ASSERT_GT(base64.size(), 128u);
    std::string wrapped;
    for (size_t i = 0; i < base64.size(); i += 64) wrapped += base64.substr(i, 64) + "\r\n";
    EXPECT_EQ(FactoryFunction::decryptUseDES(base64, kKey), kReply);
    EXPECT_EQ(FactoryFunction::decryptUseDES(wrapped, kKey), kReply);
}

TEST(FactoryFunction, DecryptFailuresGiveNoText) {
    std::string base64 = serviceCipher(kReply, kKey);
    EXPECT_FALSE(FactoryFunction::decryptUseDES(base64, "short"));
    // "$" is outside the Base64 alphabet, so decoding fails before the cipher runs.
    EXPECT_FALSE(FactoryFunction::decryptUseDES(base64 + "$", kKey));
    EXPECT_FALSE(FactoryFunction::decryptUseDES("中文", kKey));
    // The last four characters carry one to three bytes, so the shortened cipher is no longer a
    // multiple of 8 bytes.
    EXPECT_FALSE(FactoryFunction::decryptUseDES(base64.substr(0, base64.size() - 4), kKey));
    // Even an empty text encrypts to one padding block, so no cipher bytes at all is a failure.
    EXPECT_FALSE(FactoryFunction::decryptUseDES("", kKey));
    // Plain bytes that are not UTF-8.
    std::string notUtf8 = platform::Base64::encode(platform::Crypto::desCbcEncrypt(
        platform::Bytes{0xff, 0xfe, 0x41}, platform::Crypto::desKey(kKey), iv(FL_DES_DECRYPT_IV)));
    // Decryption itself succeeds here; the text is refused because 0xff cannot begin a UTF-8
    // sequence.
    EXPECT_FALSE(FactoryFunction::decryptUseDES(notUtf8, kKey));
}

TEST(FactoryFunction, EncryptUsesItsOwnVectorAndLimit) {
    auto base64 = FactoryFunction::encryptUseDES("hello", kKey);
    ASSERT_TRUE(base64);
    // Decrypts directly because decryptUseDES would apply the other vector.
    auto plain = platform::Crypto::desCbcDecrypt(
        *platform::Base64::decode(*base64), platform::Crypto::desKey(kKey), iv(FL_DES_ENCRYPT_IV));
    ASSERT_TRUE(plain.isOk());
    EXPECT_EQ(platform::toString(plain.value()), "hello");
    EXPECT_TRUE(FactoryFunction::encryptUseDES(std::string(1023, 'a'), kKey));
    EXPECT_FALSE(FactoryFunction::encryptUseDES(std::string(1024, 'a'), kKey));
    EXPECT_FALSE(FactoryFunction::encryptUseDES("hello", "short"));
}

TEST(FactoryFunction, EcbRoundTripWithAShortKey) {
    platform::Bytes data = platform::toBytes("raw bytes \x01\x02");
    // Two bytes of key are enough for ECB, unlike the CBC helpers.
    auto cipher = FactoryFunction::DESEncrypt(data, "ab");
    ASSERT_TRUE(cipher);
    EXPECT_EQ(cipher->size() % 8, 0u);
    EXPECT_EQ(FactoryFunction::DESDecrypt(*cipher, "ab"), data);
    // Seven bytes are not a whole DES block.
    EXPECT_FALSE(FactoryFunction::DESDecrypt(platform::Bytes(7, 1), "ab"));
}

TEST(FactoryFunction, TextSize) {
    auto none = FactoryFunction::getSizeWithStrig(std::nullopt, {300, 1000}, 14);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
    auto line = FactoryFunction::getSizeWithStrig(std::string("今天的行情"), {300, 1000}, 14);
    EXPECT_GT(line.width, 0);
    EXPECT_GT(line.height, 0);
    // The long run has no space, so it can fit the narrow box only by breaking inside the word.
    std::string longText(40, 'x');
    for (int i = 0; i < 3; ++i) longText += " 今天的行情怎么看 market outlook";
    auto wrapped = FactoryFunction::getSizeWithStrig(longText, {100, 1000}, 14);
    EXPECT_LE(wrapped.width, 100);
    // More than twice the height of one line shows that the text really wrapped.
    EXPECT_GT(wrapped.height, 2 * line.height);
}
