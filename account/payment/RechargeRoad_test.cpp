/*
 * Runs recharges from the pay request to the payment kit against a test service, then checks the
 * signing helpers by themselves. The fixture logs a user in and resets both payment kits; a test
 * then sends a request, lets it settle, and reads what reached the service and the kit. RSA
 * signatures are checked with the matching public key, MD5 signatures by building the signed text
 * again and hashing it. The parameterised cases swap the service's reply for a canned one, whose
 * order is encrypted here around a freshly generated key.
 */
#include "account/payment/RechargeRoad.h"

#include <optional>

#include "BuildSettings.h"
#include "account/AccountTestSupport_test.h"
#include "core/ui/WDAlert.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/RsaSha1.h"
#include "platform/kits/PaymentServiceKit.h"
#include "platform/kits/WeChatPayKit.h"
#include "service/handlers/Handlers.h"

using platform::Value;

namespace {

// Undoes percent-encoding so that a signature can be Base64-decoded: "a%2Bb" gives "a+b". The two
// characters after a "%" must be hexadecimal, as std::stoi throws when it finds no digit.
std::string percentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The bound lets a triple at the very end through: in "%3D" i is 0 and i + 2 is 2, below
        // the size of 3. A "%" with fewer than two characters after it is copied as it stands.
        if (s[i] == '%' && i + 2 < s.size()) {
            out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// An order encrypted as the service does (the client's decryption vector).
std::string encryptedOrder(const std::string& json, const char* lineBreak) {
    platform::Crypto::DesIv iv{};
    const std::string hex = FL_DES_DECRYPT_IV;
    // Two hexadecimal digits make one byte of the IV, so the setting has to hold at least 16
    // digits.
    for (size_t i = 0; i < 8; ++i) iv[i] = uint8_t(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    const std::string b64 = platform::Base64::encode(
        platform::Crypto::desCbcEncrypt(platform::Bytes(json.begin(), json.end()),
                                        platform::Crypto::desKey(FL_RECHARGE_DES_KEY), iv));
    // The break goes in after 20 Base64 characters, so it lands inside the JSON text that carries
    // the order. The plain text must be long enough to give at least 20 characters, otherwise
    // substr throws.
    return b64.substr(0, 20) + lineBreak + b64.substr(20);
}

class RechargeTest : public AccountTest {
  protected:
    void SetUp() override {
        AccountTest::SetUp();
        // The kits are reached through static calls and the tests read entry 0 of their records,
        // so payments left by an earlier test would be mistaken for this one's.
        platform::PaymentServiceKit::resetForTesting();
        platform::WeChatPayKit::resetForTesting();
        logInAs("100001");
    }
    // The plain text of the last order the stand-in issued.
    Value lastOrder() {
        // The lock is held while the kept orders are read, since the service's state is shared.
        // Call this after an order has been issued: the index is Size() - 1, which needs at least
        // one entry.
        std::lock_guard lock(svc.state().mutex());
        auto& kept = svc.state().data("rechargeOrders");
        auto v = platform::Json::parse(kept[kept.Size() - 1].GetString());
        return v ? v.value() : Value();
    }
    bool hudShown() { return WDAlert::shareAlert()->HUD != nullptr; }
};

TEST_F(RechargeTest, AlipayOrderIsDecryptedSignedWithTheServersKeyAndVerifies) {
    RechargeRoad::sendPayRequest(1, "50");
    EXPECT_TRUE(hudShown());
    settleRequests(0.5);
    EXPECT_FALSE(hudShown());
    const Value p = sent("32242")[0];
    EXPECT_EQ(p["user_id"].string(), "100001");
    EXPECT_EQ(p["total_fee"].string(), "50");
    EXPECT_EQ(p["channel"].string(), "ALIPAY_SECURE");
    EXPECT_EQ(p["order_type"].string(), "LOAD");
    ASSERT_EQ(platform::PaymentServiceKit::payments().size(), 1u);
    const auto& payment = platform::PaymentServiceKit::payments()[0];
    EXPECT_EQ(payment.scheme, std::string(FL_PAY_MERCHANT_ID) + "0");
    const std::string& s = payment.orderString;
    const size_t sign = s.find("&sign=\"");
    ASSERT_NE(sign, std::string::npos);
    const std::string order = s.substr(0, sign);
    // rfind with position 0 can match at the start alone, so this is a prefix test. The order of
    // the fields matters because the signature covers the exact text.
    EXPECT_EQ(order.rfind("partner=\"" FL_PAY_PARTNER_ID "\"&seller_id=", 0), 0u);
    EXPECT_NE(order.find("&out_trade_no=\"" + lastOrder()["payRequestId"].string() + "\""),
              std::string::npos);
    // The request carried "50" as it was given, while the signed order has two decimals.
    EXPECT_NE(order.find("&total_fee=\"50.00\"&"), std::string::npos);
    EXPECT_NE(order.find("&subject=\"充值\"&body=\"澜屿朔衡App充值\"&"), std::string::npos);
    // The leading quote closes the sign value, so cutting the tail off leaves the encoded
    // signature with nothing around it.
    const std::string tail = "\"&sign_type=\"RSA\"";
    ASSERT_EQ(s.compare(s.size() - tail.size(), tail.size(), tail), 0);
    // The 7 is the length of &sign=" and is taken off twice: once to find the start, once from the
    // length.
    const std::string encoded = s.substr(sign + 7, s.size() - tail.size() - sign - 7);
    // These three Base64 characters have to be percent-encoded in the payment string.
    EXPECT_EQ(encoded.find_first_of("+/="), std::string::npos);
    const auto signature = platform::Base64::decode(percentDecode(encoded));
    ASSERT_TRUE(signature);
    // What was signed is everything before "&sign=", without the sign and sign_type fields.
    EXPECT_TRUE(platform::RsaSha1::verify(service::rechargePublicKeyPem(), order, *signature));
    // One added character must make the check fail, which shows that verify depends on the text.
    EXPECT_FALSE(
        platform::RsaSha1::verify(service::rechargePublicKeyPem(), order + "x", *signature));
}

TEST_F(RechargeTest, WeChatRequestCarriesTheMd5SignatureOverItsOwnTimeStamp) {
    RechargeRoad::sendPayRequest(2, "300");
    settleRequests(0);
    EXPECT_EQ(sent("32243")[0]["channel"].string(), "WEIXIN");
    EXPECT_EQ(sent("32243")[0]["total_fee"].string(), "300");
    ASSERT_EQ(platform::WeChatPayKit::sentRequests().size(), 1u);
    const auto& r = platform::WeChatPayKit::sentRequests()[0];
    const Value order = lastOrder();
    EXPECT_EQ(r.prepayId, order["weixin_payid"].string());
    EXPECT_EQ(r.package, "Sign=WXPay");
    EXPECT_EQ(r.openID, FL_WECHAT_APP_ID);
    EXPECT_EQ(r.partnerId, FL_PAY_MERCHANT_ID);
    EXPECT_EQ(r.nonceStr.size(), 32u);
    EXPECT_EQ(r.nonceStr.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
              std::string::npos);
    // The fields stand in alphabetical order with the key last. The time stamp comes from the
    // request itself, so a signature made over another reading of the clock would not match.
    const std::string text =
        "appid=" + r.openID + "&noncestr=" + r.nonceStr +
        "&package=Sign=WXPay&partnerid=" + r.partnerId + "&prepayid=" + r.prepayId +
        "&timestamp=" + std::to_string(r.timeStamp) + "&key=" + order["key"].string();
    std::string expected = platform::Crypto::md5Hex(text);
    // The signature is expected in upper case, so the digest is raised before comparing.
    for (auto& c : expected) c = char(std::toupper(c));
    EXPECT_EQ(r.sign, expected);
}

// The order replies carry raw line breaks inside their texts: each arrives as the marker.
TEST_F(RechargeTest, OrderRepliesKeepTheirLineBreaksAsTheMarker) {
    // The C++ escapes put real control characters into the bodies, which strict JSON does not
    // allow inside a string. CR LF counts as one break: "c\r\nd\re" has two markers, not three.
    // The second case has a break right before the closing quote.
    const struct {
        int32_t payType;
        const char* code;
        const char* body;
        const char* data;
    } cases[] = {{1, "32242", "{\"Data\":\"a\nb\"}", "a!@#$%^&*b"},
                 {2, "32243", "{\"Data\":\"x\ny\n\"}", "x!@#$%^&*y!@#$%^&*"},
                 {1, "32242", "{\"Data\":\"c\r\nd\re\"}", "c!@#$%^&*d!@#$%^&*e"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        svc.setCannedReply(c.code, c.body);
        std::optional<platform::Result<Value>> reply;
        RechargeRoad::requestOrder(c.payType, "1",
                                   [&](platform::Result<Value> r) { reply = std::move(r); });
        // The callback writes into this round's local reply, so the loop has to run until it has
        // arrived.
        ASSERT_TRUE(loop().runUntil([&] { return reply.has_value(); }));
        ASSERT_TRUE(reply->isOk());
        EXPECT_EQ(reply->value()["Data"].string(), c.data);
    }
}

TEST(RechargeSigning, Md5SignSortsSkipsEmptyAndSignKeys) {
    // Of the five pairs two are left: "sign" and "key" are skipped by name and "c" for its empty
    // value. The secret "K" is then added as the last field.
    const std::string a = RechargeRoad::createMd5Sign(
        {{"b", "2"}, {"a", "1"}, {"sign", "x"}, {"key", "y"}, {"c", ""}}, "K");
    std::string expected = platform::Crypto::md5Hex("a=1&b=2&key=K");
    for (auto& c : expected) c = char(std::toupper(c));
    EXPECT_EQ(a, expected);
    // Runs of digits compare by value: k2 before k10.
    std::string digits = platform::Crypto::md5Hex("k2=x&k10=y&key=K");
    for (auto& c : digits) c = char(std::toupper(c));
    // The map itself holds "k10" before "k2", as it compares character by character, so its own
    // order would give a different digest.
    EXPECT_EQ(RechargeRoad::createMd5Sign({{"k10", "y"}, {"k2", "x"}}, "K"), digits);
}

TEST(RechargeSigning, ValuesThatWouldChangeTheSignedStringAreRefused) {
    // The quote in this number would close its own field and start a second total_fee of 0.01. The
    // next case shows that a lone "&" in the amount is enough for a refusal.
    EXPECT_FALSE(RechargeRoad::orderString("R1\"&total_fee=\"0.01", "50.00"));
    EXPECT_FALSE(RechargeRoad::orderString("R1", "5&0"));
    EXPECT_TRUE(RechargeRoad::orderString("R1", "50.00"));
    EXPECT_EQ(RechargeRoad::urlEncode("a+b/c=d"), "a%2Bb%2Fc%3Dd");
}

// One canned reply and its expected end. rspcode goes into the order unquoted, as a JSON number,
// and is used with lineBreak only when the body holds "%ORDER%". An empty toast means that no
// message is checked.
struct ReplyCase {
    std::string body;  // "%ORDER%" stands for an encrypted order
    const char* rspcode;
    const char* lineBreak;
    size_t payments;
    const char* toast;
};

class RechargeReplyTest : public RechargeTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(RechargeReplyTest, RepliesEndAsTheyShould) {
    auto pair = platform::RsaSha1::generate(1024);
    ASSERT_TRUE(pair.isOk());
    std::string key;  // the Base64 body, one line
    // Drops the "-----" lines of the PEM and joins the rest, because line feeds in the key would
    // break the JSON string it is placed in. Each PEM line must end with a line feed, as the next
    // one starts at end + 1.
    for (size_t pos = 0; pos < pair.value().privatePem.size();) {
        const size_t end = pair.value().privatePem.find('\n', pos);
        const std::string line = pair.value().privatePem.substr(pos, end - pos);
        if (line.rfind("-----", 0) != 0) key += line;
        pos = end + 1;
    }
    std::string body = GetParam().body;
    if (const size_t at = body.find("%ORDER%"); at != std::string::npos)
        body.replace(at, 7,
                     encryptedOrder(std::string("{\"needPayAmount\":12.5,\"rspcode\":") +
                                        GetParam().rspcode + ",\"payRequestId\":\"R9\",\"key\":\"" +
                                        key + "\"}",
                                    GetParam().lineBreak));
    svc.setCannedReply("32242", body);
    RechargeRoad::sendPayRequest(1, "12.5");
    settleRequests(0.5);
    EXPECT_EQ(sent("32242")[0]["total_fee"].string(), "12.5");
    EXPECT_FALSE(hudShown());
    ASSERT_EQ(platform::PaymentServiceKit::payments().size(), GetParam().payments);
    if (*GetParam().toast) {
        EXPECT_TRUE(ui().exists(GetParam().toast));
    }
    if (GetParam().payments) {
        const std::string& s = platform::PaymentServiceKit::payments()[0].orderString;
        EXPECT_NE(s.find("total_fee=\"12.50\""), std::string::npos);
        const size_t sign = s.find("&sign=\"");
        // The 17 is the length of the tail "&sign_type="RSA" with its leading and closing quotes,
        // and the 7 that of &sign=" as above.
        const auto signature =
            platform::Base64::decode(percentDecode(s.substr(sign + 7, s.size() - sign - 7 - 17)));
        ASSERT_TRUE(signature);
        // The public half of the fresh pair verifies the text, so the signing key must have come
        // out of the decrypted order.
        EXPECT_TRUE(
            platform::RsaSha1::verify(pair.value().publicPem, s.substr(0, sign), *signature));
    }
}

// The three paying cases cover a reply without a code, "data" in lower case, and the breaks CR LF,
// CR and LF. The others must end without a payment: a refusal code, rspcode 2, a Data text that
// encryptedOrder did not make, and a body that is not JSON.
INSTANTIATE_TEST_SUITE_P(
    Replies, RechargeReplyTest,
    ::testing::Values(ReplyCase{"{\"code\":1}", "", "", 0, "请求失败"},
                      ReplyCase{"{\"Data\":\"%ORDER%\"}", "1", "\r\n", 1, ""},
                      ReplyCase{"{\"code\":0,\"data\":\"%ORDER%\"}", "1", "\r", 1, ""},
                      ReplyCase{"{\"code\":0,\"Data\":\"%ORDER%\"}", "1", "\n", 1, ""},
                      ReplyCase{"{\"code\":0,\"Data\":\"%ORDER%\"}", "2", "\n", 0, ""},
                      ReplyCase{"{\"code\":0,\"Data\":\"bm90IGFuIG9yZGVy\"}", "", "", 0, ""},
                      ReplyCase{"not json", "", "", 0, ""}));

// With the service stopped no reply comes, so the failure path has to take the indicator down.
TEST_F(RechargeTest, ATransportFailureHidesTheIndicator) {
    svc.stop();
    RechargeRoad::sendPayRequest(2, "1");
    settleRequests(0.5);
    EXPECT_FALSE(hudShown());
    EXPECT_TRUE(platform::WeChatPayKit::sentRequests().empty());
}

TEST_F(RechargeTest, MissingKeyShowsTheAlertAndSendsNothing) {
    RechargeRoad::aliPayActionByOrderId("R1", "1.00", "");
    EXPECT_TRUE(ui().exists("缺少partner或者seller或者私钥。"));
    // This key is not empty but gives no payment either; the check below covers both calls.
    RechargeRoad::aliPayActionByOrderId("R1", "1.00", "bm90IGEga2V5");
    EXPECT_TRUE(platform::PaymentServiceKit::payments().empty());
}

}  // namespace
