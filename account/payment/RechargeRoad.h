// RechargeRoad: the payment road of a recharge, which the application delegate offers as its
// own operations. The recharge-order request (32242 Alipay, 32243 WeChat Pay) goes out with
// the pay type travelling along; its reply, whose texts may hold raw line breaks, is read with
// each line break as the marker "!@#$%^&*", and its order is decrypted (DES-CBC under the
// build's order key, the markers turned back into line feeds)
// and the order goes to the payment service's app: for Alipay as an order string signed with
// RSA-SHA1 under the order's private key, for WeChat Pay as a pay request signed with MD5.
// The private key, the order's plain text and the payment string are never logged; the key
// is wiped after signing. Main thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/net/RequestManage.h"
#include "platform/foundation/Value.h"

class RechargeRoad {
  public:
    static void sendPayRequest(int32_t payType, const std::string& amount);
    // The recharge-order request of the pay type (1 Alipay, 2 WeChat Pay) for the amount, its
    // reply read with lineBreaksAsMarkers.
    static void requestOrder(int32_t payType, const std::string& amount,
                             RequestManage::Reply reply);
    // Each line break (CR LF, LF or CR) of a reply's text as the marker "!@#$%^&*".
    static void lineBreaksAsMarkers(std::string& text);
    // The reply of a recharge-order request (the indicator is hidden by then).
    static void orderReply(int32_t payType, const platform::Value& reply);
    static void aliPayActionByOrderId(const std::string& tradeNo, const std::string& amount,
                                      std::string privateKey);
    static void wxActionWithAmount(const std::string& amount, const std::string& prepareId,
                                   std::string key);
    // 32 characters of 0-9 and A-Z from the cryptographic random source.
    static std::string generateTradeNO();
    // The messaging app's MD5 signature: 32 upper-case hexadecimal digits.
    static std::string createMd5Sign(const std::map<std::string, std::string>& pairs,
                                     const std::string& spKey);

    // The order string of an Alipay payment; none when a value holds a double quote or "&"
    // (it would change the signed string).
    static std::optional<std::string> orderString(const std::string& tradeNo,
                                                  const std::string& amount);
    // Percent-encoding of a signature (everything but letters, digits and -._~).
    static std::string urlEncode(const std::string& text);
    // The scheme with which the payment app returns: the merchant id and "0".
    static std::string returnScheme();
};
