#include "account/payment/RechargeRoad.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "BuildSettings.h"
#include "core/net/RequestManage.h"
#include "core/net/ServiceAddress.h"
#include "core/ui/WDAlert.h"
#include "core/util/FactoryFunction.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Crypto.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RsaSha1.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/kits/PaymentServiceKit.h"
#include "platform/kits/WeChatPayKit.h"
#include "platform/ui/AlertView.h"

using platform::Value;

namespace {

constexpr const char* kMarker = "!@#$%^&*";

std::string replaceMarkers(std::string text) {
    const std::string marker = kMarker;
    size_t at = 0;
    while ((at = text.find(marker, at)) != std::string::npos) {
        text.replace(at, marker.size(), "\n");
        at += 1;
    }
    return text;
}

// Keys compared with runs of digits by their numeric value.
bool naturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
            std::string x = a.substr(i, ie - i), y = b.substr(j, je - j);
            x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
            if (x.size() != y.size()) return x.size() < y.size();
            if (x != y) return x < y;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

}  // namespace

std::string RechargeRoad::returnScheme() {
    return std::string(FL_PAY_MERCHANT_ID) + "0";
}

void RechargeRoad::lineBreaksAsMarkers(std::string& text) {
    // A line break is CR LF, LF or CR: each becomes one marker.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            out += text[i];
            continue;
        }
        out += kMarker;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    text = std::move(out);
}

void RechargeRoad::requestOrder(int32_t payType, const std::string& amount,
                                RequestManage::Reply reply) {
    auto params = platform::Dictionary::make(
        {{"user_id", Value(platform::UserDefaults::standardUserDefaults().stringForKey("UserId"))},
         {"total_fee", Value(amount)},
         {"channel", Value(payType == 1 ? "ALIPAY_SECURE" : "WEIXIN")},
         {"order_type", Value("LOAD")}});
    RequestManage::send(payType == 1 ? "32242" : "32243", params, std::move(reply),
                        {RequestManage::endpointURL(), lineBreaksAsMarkers});
}

void RechargeRoad::sendPayRequest(int32_t payType, const std::string& amount) {
    WDAlert::shareAlert()->showLodingWithTitle("请稍等");
    requestOrder(payType, amount, [payType](platform::Result<Value> reply) {
        // Every end (a transport failure, a reply that is not JSON) hides the indicator.
        WDAlert::shareAlert()->hiddenHUD();
        if (reply.isOk()) orderReply(payType, reply.value());
    });
}

void RechargeRoad::orderReply(int32_t payType, const Value& reply) {
    const Value& code = reply["code"];
    if (!code.isNil() && code.integerValue() != 0) {
        WDAlert::showAlertWithMessage("请求失败", 2);
        return;
    }
    const Value& data =
        reply.isDict() && reply.asDict()->hasKey("Data") ? reply["Data"] : reply["data"];
    auto plain = FactoryFunction::decryptUseDES(replaceMarkers(data.string()), FL_RECHARGE_DES_KEY);
    if (!plain) {
        platform::log("recharge: the order does not decrypt");
        return;
    }
    auto parsed = platform::Json::parse(*plain);
    platform::RsaSha1::wipe(*plain);
    if (parsed.isError() || !parsed.value().isDict()) {
        platform::log("recharge: the order is not a JSON object");
        return;
    }
    platform::Dict order = parsed.value().asDict();
    char amount[64];
    std::snprintf(amount, sizeof amount, "%.2f", (*order)["needPayAmount"].doubleValue());
    std::string key = (*order)["key"].string();
    order->setObject(Value(""), "key");
    if ((*order)["rspcode"].intValue() != 1) {
        platform::RsaSha1::wipe(key);
        return;
    }
    if (payType == 1)
        aliPayActionByOrderId((*order)["payRequestId"].string(), amount, std::move(key));
    else
        wxActionWithAmount(amount, (*order)["weixin_payid"].string(), std::move(key));
}

std::optional<std::string> RechargeRoad::orderString(const std::string& tradeNo,
                                                     const std::string& amount) {
    const std::pair<const char*, std::string> fields[] = {
        {"partner", FL_PAY_PARTNER_ID},
        {"seller_id", FL_ALIPAY_SELLER},
        {"out_trade_no", tradeNo},
        {"subject", "充值"},
        {"body", "澜屿朔衡App充值"},
        {"total_fee", amount},
        {"notify_url", ServiceAddress::follow(FL_ALIPAY_NOTIFY_URL)},
        {"service", "mobile.securitypay.pay"},
        {"payment_type", "1"},
        {"_input_charset", "utf-8"},
        {"it_b_pay", "30m"},
        {"show_url", FL_ALIPAY_SHOW_URL}};
    std::string out;
    for (const auto& [key, value] : fields) {
        if (value.empty()) continue;
        if (value.find_first_of("\"&") != std::string::npos) return std::nullopt;
        if (!out.empty()) out += "&";
        out += std::string(key) + "=\"" + value + "\"";
    }
    return out;
}

std::string RechargeRoad::urlEncode(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

void RechargeRoad::aliPayActionByOrderId(const std::string& tradeNo, const std::string& amount,
                                         std::string privateKey) {
    if (std::string(FL_PAY_PARTNER_ID).empty() || std::string(FL_ALIPAY_SELLER).empty() ||
        privateKey.empty()) {
        platform::RsaSha1::wipe(privateKey);
        auto alert = std::make_shared<platform::AlertView>(
            "提示", "缺少partner或者seller或者私钥。", std::weak_ptr<platform::AlertViewDelegate>(),
            "确定");
        alert->show();
        return;
    }
    const auto order = orderString(tradeNo, amount);
    if (!order) {
        platform::RsaSha1::wipe(privateKey);
        platform::log("recharge: the order holds a value that would change the signed string");
        return;
    }
    // The key's Base64 in lines of 64 characters, whatever breaks it came with.
    std::string pem = "-----BEGIN PRIVATE KEY-----\n";
    size_t column = 0;
    for (char c : privateKey) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
        pem.push_back(c);
        if (++column == 64) {
            pem.push_back('\n');
            column = 0;
        }
    }
    if (column) pem.push_back('\n');
    pem += "-----END PRIVATE KEY-----\n";
    platform::RsaSha1::wipe(privateKey);
    auto signature = platform::RsaSha1::sign(pem, *order);
    platform::RsaSha1::wipe(pem);
    if (signature.isError()) {
        platform::log("recharge: the order could not be signed");
        return;
    }
    const std::string payment = *order + "&sign=\"" +
                                urlEncode(platform::Base64::encode(signature.value())) +
                                "\"&sign_type=\"RSA\"";
    platform::PaymentServiceKit::payOrder(
        payment, returnScheme(), [](const platform::Dict& result) {
            platform::log("payment result: status " +
                          (result ? (*result)["resultStatus"].description() : std::string("none")));
        });
}

void RechargeRoad::wxActionWithAmount(const std::string&, const std::string& prepareId,
                                      std::string key) {
    platform::PayReq request;
    request.openID = FL_WECHAT_APP_ID;
    request.partnerId = FL_PAY_MERCHANT_ID;
    request.prepayId = prepareId;
    request.nonceStr = generateTradeNO();
    request.package = "Sign=WXPay";
    request.timeStamp =
        static_cast<uint32_t>(static_cast<int64_t>(platform::RunLoop::main().clock().unixTime()));
    if (!prepareId.empty()) {
        request.sign = createMd5Sign({{"appid", request.openID},
                                      {"noncestr", request.nonceStr},
                                      {"package", request.package},
                                      {"partnerid", request.partnerId},
                                      {"timestamp", std::to_string(request.timeStamp)},
                                      {"prepayid", request.prepayId}},
                                     key);
    }
    platform::RsaSha1::wipe(key);
    (void)platform::WeChatPayKit::sendReq(request);
}

std::string RechargeRoad::generateTradeNO() {
    static const char* kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string out;
    for (int i = 0; i < 32; ++i) out.push_back(kAlphabet[platform::Crypto::randomUniform(36)]);
    return out;
}

std::string RechargeRoad::createMd5Sign(const std::map<std::string, std::string>& pairs,
                                        const std::string& spKey) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : pairs) keys.push_back(k);
    std::sort(keys.begin(), keys.end(), naturalLess);
    std::string text;
    for (const auto& k : keys) {
        const std::string& v = pairs.at(k);
        if (v.empty() || k == "sign" || k == "key") continue;
        text += k + "=" + v + "&";
    }
    text += "key=" + spKey;
    std::string hex = platform::Crypto::md5Hex(text);
    platform::RsaSha1::wipe(text);
    for (auto& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}
