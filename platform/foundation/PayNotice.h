// PayNotice: the notice with which a payment service tells the merchant's server that an
// order was paid (its asynchronous "notify"), as the payment kits' stand-ins send it and the
// service stand-in checks it: form fields signed with MD5 over the fields sorted by name,
// "name=value&...&key=" and a key both sides hold (a build setting), as 32 upper-case
// hexadecimal digits in the field "sign". Empty values and "sign" are not signed. Any thread.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace platform {

class PayNotice {
  public:
    using Fields = std::map<std::string, std::string>;

    static std::string sign(const Fields& fields, std::string_view key);
    // The fields with their "sign".
    static Fields signedFields(Fields fields, std::string_view key);
    // Whether "sign" is the signature of the other fields under the key.
    static bool verify(const Fields& fields, std::string_view key);
};

}  // namespace platform
