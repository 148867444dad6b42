// The recharge order: 32242 (Alipay) and 32243 (WeChat Pay) with "user_id", "total_fee",
// "channel" ("ALIPAY_SECURE" / "WEIXIN") and "order_type" "LOAD". The reply is
// {"code": 0, "Data": order} where the order is the JSON text {"needPayAmount", "rspcode": 1,
// "payRequestId" or "weixin_payid", "key"} encrypted with DES-CBC under the build's order key
// and the client's decryption vector, in Base64 broken into 64-character lines with CR LF
// (the line breaks stand raw in the JSON text, as the service sends them). "key" is, for
// Alipay, the Base64 body of the PKCS #8 private half of a throw-away RSA key made once per
// process (rechargePublicKeyPem gives the public half), for WeChat Pay a random API key.
// Every order's plain text is kept in data("rechargeOrders") for tests.
#include <mutex>
#include <string>

#include "BuildSettings.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/RsaSha1.h"
#include "service/Service.h"
#include "service/handlers/Handlers.h"

namespace service {
namespace {

const platform::RsaSha1::KeyPair& rechargeKey() {
    static const platform::RsaSha1::KeyPair pair = [] {
        auto made = platform::RsaSha1::generate(1024);
        return made.isOk() ? made.value() : platform::RsaSha1::KeyPair{};
    }();
    return pair;
}

// The Base64 body of a PEM block (its lines, CR LF between them).
std::string rechargePemBody(const std::string& pem) {
    std::string out;
    size_t pos = 0;
    while (pos < pem.size()) {
        size_t end = pem.find('\n', pos);
        if (end == std::string::npos) end = pem.size();
        const std::string line = pem.substr(pos, end - pos);
        if (!line.empty() && line.rfind("-----", 0) != 0) {
            if (!out.empty()) out += "\r\n";
            out += line;
        }
        pos = end + 1;
    }
    return out;
}

platform::Crypto::DesIv rechargeDecryptionVector() {
    platform::Crypto::DesIv iv{};
    const std::string hex = FL_DES_DECRYPT_IV;
    for (size_t i = 0; i < iv.size() && 2 * i + 1 < hex.size(); ++i)
        iv[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return iv;
}

HttpReply rechargeOrder(const HttpCall& call, Service& svc, bool alipay) {
    const std::string fee = call.text("total_fee");
    char* end = nullptr;
    const double amount = std::strtod(fee.c_str(), &end);
    if (call.text("user_id").empty() || fee.empty() || *end != '\0' || !(amount > 0))
        return jsonReply(replyObject(1, "参数错误"));
    State& state = svc.state();
    JsonDoc order(rapidjson::kObjectType);
    auto& oa = order.GetAllocator();
    order.AddMember("needPayAmount", Json(amount), oa);
    order.AddMember("rspcode", Json(1), oa);
    const long long n = state.nextGuestId();
    if (alipay) {
        order.AddMember("payRequestId", text("R" + std::to_string(n), oa), oa);
        order.AddMember("key", text(rechargePemBody(rechargeKey().privatePem), oa), oa);
    } else {
        order.AddMember("weixin_payid", text("wx" + std::to_string(n), oa), oa);
        order.AddMember("key", text(platform::Crypto::hex(platform::Crypto::randomBytes(16)), oa),
                        oa);
    }
    const std::string plain = toJson(order);
    auto& a = state.allocator();
    Json& kept = state.data("rechargeOrders");
    if (!kept.IsArray()) kept.SetArray();
    kept.PushBack(text(plain, a), a);

    const auto cipher = platform::Crypto::desCbcEncrypt(
        platform::Bytes(plain.begin(), plain.end()), platform::Crypto::desKey(FL_RECHARGE_DES_KEY),
        rechargeDecryptionVector());
    const std::string base64 = platform::Base64::encode(cipher);
    std::string lines;
    for (size_t i = 0; i < base64.size(); i += 64) {
        if (i) lines += "\r\n";
        lines += base64.substr(i, 64);
    }
    HttpReply reply;
    reply.body = "{\"code\":0,\"Data\":\"" + lines + "\"}";
    return reply;
}

}  // namespace

std::string rechargePublicKeyPem() {
    return rechargeKey().publicPem;
}

void registerRechargeHandlers(HandlerTable& table) {
    (void)rechargeKey();  // made at start
    table.addRequest("32242",
                     [](const HttpCall& c, Service& s) { return rechargeOrder(c, s, true); });
    table.addRequest("32243",
                     [](const HttpCall& c, Service& s) { return rechargeOrder(c, s, false); });
}

}  // namespace service
