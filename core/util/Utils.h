// Utils: small stateless helpers shared by many screens: clock texts
// (current time, time-ago texts, fixed date formats), the system version,
// the device's IP addresses, network reachability and a key lookup in flat
// JSON-like text. The packet codec's helpers live in the same namespace
// (core/net/UtilsPacket.h). Main thread (the time comes from the main run
// loop's clock, virtual under test).
#pragma once

#include <map>
#include <optional>
#include <string>

namespace Utils {

// The current time in milliseconds / whole seconds since 1970, as decimal text.
std::string getNowTime();
std::string getNowTimestamp();
// Seconds since 1970 of a time (seconds, with fraction) as "%i".
std::string dateChange1970(double unixTime);

// Times are texts of whole seconds since 1970; a non-numeric text is 0.
// Time-ago text for lists: "刚刚", "%d分钟前", "今天 %02d:%02d",
// "昨天 %02d:%02d", "%d/%d/%d" or "%d/%d %02d:%02d" (device time zone).
std::string calcCreateTime(const std::string& seconds);
// "%d%02d%02d%02d%02d": year, month, day, hour, minute (device time zone).
std::string calcCreateAllTime(const std::string& seconds);
// "%d/%02d/%02d %02d:%02d" (device time zone).
std::string createAllTime(const std::string& seconds);
// yyyy-MM-dd in Asia/Shanghai.
std::string StringWithTimeBir(const std::string& seconds);
// yyyy-MM-dd HH:mm in Asia/Shanghai.
std::string StringWithTime(const std::string& seconds);

// The system version as a number written with "%f" (e.g. "6.100000").
std::string systemVersion();
// True when the network can be reached without first establishing a connection.
bool netWorkAvailable();

// "interface/ipv4" or "interface/ipv6" -> address, for each interface that is
// up, not the loopback, with an address; none when there is no such address.
using AddressMap = std::map<std::string, std::string>;
std::optional<AddressMap> getIPAddresses();
// The first address under "en0/ipv4", "en0/ipv6", "pdp_ip0/ipv4",
// "pdp_ip0/ipv6" (IPv6 first in each pair when preferIPv4 is false), then
// under any other interface (the preferred family first); "0.0.0.0" when
// there is none.
std::string getIPAddress(bool preferIPv4);
std::string pickIPAddress(const std::optional<AddressMap>& addresses, bool preferIPv4);

// The value of a key in flat JSON-like text: braces, brackets and double
// quotes are dropped, the rest split at "," and each piece at ":"; the
// element after an element equal to the key is the value (the last match
// wins); "" when there is none.
std::string componString(const std::string& text, const std::string& key);

}  // namespace Utils
