// The recharge order: 32242 (Alipay) and 32243 (WeChat Pay) with "user_id", "total_fee",
// "channel" ("ALIPAY_SECURE" / "WEIXIN") and "order_type" "LOAD". The reply is
// {"code": 0, "Data": order} where the order is the JSON text {"needPayAmount", "rspcode": 1,
// "payRequestId" or "weixin_payid", "key"} encrypted with DES-CBC under the build's order key
// and the client's decryption vector, in Base64 broken into 64-character lines with CR LF
// (the line breaks stand raw in the JSON text, as the service sends them). "key" is, for
// Alipay, the Base64 body of the PKCS #8 private half of a throw-away RSA key made once per
// process (rechargePublicKeyPem gives the public half), for WeChat Pay a random API key.
// Every order's plain text is kept in data("rechargeOrders") for tests, and each order waits in
// data("rechargePending") (by trade number or prepay id: user, cents, paid) for the payment
// service's signed notice (takePayNotice), which credits the user's wallet once.
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "BuildSettings.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/PayNotice.h"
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
    // The order waits for its payment service's notice.
    Json& pending = state.data("rechargePending");
    if (!pending.IsObject()) pending.SetObject();
    Json entry(rapidjson::kObjectType);
    entry.AddMember("user", text(call.text("user_id"), a), a);
    entry.AddMember("cents", Json(static_cast<int64_t>(std::llround(amount * 100))), a);
    entry.AddMember("alipay", Json(alipay), a);
    entry.AddMember("paid", Json(false), a);
    pending.AddMember(text((alipay ? "R" : "wx") + std::to_string(n), a), entry, a);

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

bool takePayNotice(Service& svc, const std::map<std::string, std::string>& fields, bool alipay) {
    if (!platform::PayNotice::verify(fields, FL_PAY_NOTIFY_KEY)) return false;
    const auto field = [&](const char* name) {
        const auto it = fields.find(name);
        return it == fields.end() ? std::string() : it->second;
    };
    const std::string trade = field(alipay ? "out_trade_no" : "prepay_id");
    if (trade.empty()) return false;
    if (alipay ? field("trade_status") != "TRADE_SUCCESS" : field("result_code") != "SUCCESS")
        return false;
    State& state = svc.state();
    std::lock_guard lock(state.mutex());
    Json& pending = state.data("rechargePending");
    if (!pending.IsObject() || !pending.HasMember(trade.c_str())) return false;
    Json& order = pending[trade.c_str()];
    if (member(order, "alipay").IsTrue() != alipay) return false;
    if (alipay) {
        const std::string fee = field("total_fee");
        char* end = nullptr;
        const double paid = std::strtod(fee.c_str(), &end);
        if (fee.empty() || *end != '\0' ||
            std::llround(paid * 100) != intOf(member(order, "cents")))
            return false;
    }
    // A notice comes again until it is answered: the order is credited once.
    if (member(order, "paid").IsTrue()) return true;
    order["paid"].SetBool(true);
    creditWallet(state, textOf(member(order, "user")), intOf(member(order, "cents")), "充值");
    return true;
}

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
