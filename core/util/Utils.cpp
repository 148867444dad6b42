/*
 * Formats clock times, reports the system version and network state, picks an IP address and looks
 * up keys in flat text. Time texts are read into whole seconds, split into calendar fields and
 * printed through one small formatter; the time-ago text also compares them with the run loop's
 * clock. For addresses, getIPAddress gathers the list from the system and passes it to
 * pickIPAddress, which makes the choice from the map alone and so can be used with a made-up one.
 */
#include "core/util/Utils.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/utsname.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/util/CivilTime.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"
#include "platform/net/Reachability.h"

namespace Utils {

namespace {

// Output beyond 127 bytes is cut, not written past the buffer. The arguments go through C varargs,
// so their types must match the format exactly; this is why callers cast to int or double first.
template <class... Args>
std::string format(const char* fmt, Args... args) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Seconds since 1970 read the lenient way (leading digits; otherwise 0).
int64_t secondsOf(const std::string& text) {
    return platform::Value(text).integerValue();
}

CivilTime civil(const platform::DateComponents& c) {
    return CivilTime{c.year, c.month, c.day, c.hour, c.minute, c.second};
}

double now() {
    return platform::RunLoop::main().clock().unixTime();
}

}  // namespace

std::string getNowTime() {
    return std::to_string(platform::RunLoop::main().clock().unixMillis());
}

std::string getNowTimestamp() {
    return std::to_string(static_cast<int64_t>(now()));
}

std::string dateChange1970(double unixTime) {
    return format("%i", static_cast<int>(static_cast<int64_t>(unixTime)));
}

std::string calcCreateTime(const std::string& seconds) {
    const double t = static_cast<double>(secondsOf(seconds));
    const double n = now();
    const platform::DateComponents tc = platform::Dates::components(t);
    const platform::DateComponents nc = platform::Dates::components(n);
    const CalendarDiff d = calendarDifference(civil(tc), civil(nc));
    // Consecutive day numbers decide, not 24 hours: 23:00 on the 9th seen at 12:00 on the 10th is
    // yesterday, although only 13 hours have passed.
    const bool yesterday = d.years == 0 && d.months == 0 && d.days <= 1 && d.days >= 0 &&
                           platform::Dates::dayNumber(t) + 1 == platform::Dates::dayNumber(n);
    if (d.years == 0 && d.months == 0 && d.days == 0 && d.hours == 0 && d.minutes == 0) {
        return "刚刚";
    }
    // This comes before the yesterday test, so 23:50 seen at 00:10 gives 20 minutes and not
    // yesterday's clock time.
    if (d.years == 0 && d.months == 0 && d.days == 0 && d.hours == 0) {
        return format("%d分钟前", static_cast<int>(d.minutes));
    }
    if (d.years == 0 && d.months == 0 && d.days == 0 && d.hours >= 1 && !yesterday) {
        return format("今天 %02d:%02d", tc.hour, tc.minute);
    }
    if (d.years == 0 && d.months == 0 && yesterday) {
        return format("昨天 %02d:%02d", tc.hour, tc.minute);
    }
    // A span of a month or more shows the date without a clock time: 1 April 2015 seen on 10 June
    // gives "2015/4/1".
    if (d.years != 0 || d.months != 0) {
        return format("%d/%d/%d", tc.year, tc.month, tc.day);
    }
    return format("%d/%d %02d:%02d", tc.month, tc.day, tc.hour, tc.minute);
}

std::string calcCreateAllTime(const std::string& seconds) {
    auto c = platform::Dates::components(static_cast<double>(secondsOf(seconds)));
    // The fields run together without separators, so the zero padding keeps them apart: 08:01 on 1
    // January 2015 gives "201501010801".
    return format("%d%02d%02d%02d%02d", c.year, c.month, c.day, c.hour, c.minute);
}

std::string createAllTime(const std::string& seconds) {
    auto c = platform::Dates::components(static_cast<double>(secondsOf(seconds)));
    return format("%d/%02d/%02d %02d:%02d", c.year, c.month, c.day, c.hour, c.minute);
}

std::string StringWithTimeBir(const std::string& seconds) {
    // The zone is fixed, so the date is the same on every device: 23:00 UTC on 31 December 2014
    // gives "2015-01-01".
    return platform::Dates::format(static_cast<double>(secondsOf(seconds)), "yyyy-MM-dd",
                                   platform::Dates::kShanghai);
}

std::string StringWithTime(const std::string& seconds) {
    return platform::Dates::format(static_cast<double>(secondsOf(seconds)), "yyyy-MM-dd HH:mm",
                                   platform::Dates::kShanghai);
}

std::string systemVersion() {
    struct utsname name;
    float version = 0.0f;
    // strtof stops at the second dot, so a release of "5.15.0" reads as 5.15 and gives "5.150000";
    // if uname fails the text is "0.000000".
    if (::uname(&name) == 0) version = std::strtof(name.release, nullptr);
    return format("%f", static_cast<double>(version));
}

bool netWorkAvailable() {
    return platform::Reachability::isReachable();
}

std::optional<AddressMap> getIPAddresses() {
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::nullopt;
    AddressMap addresses;
    for (struct ifaddrs* i = list; i; i = i->ifa_next) {
        // getifaddrs may list an interface without an address, so the null test must come before
        // sa_family is read below.
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        char text[INET6_ADDRSTRLEN] = {};
        if (i->ifa_addr->sa_family == AF_INET) {
            auto* in = reinterpret_cast<const struct sockaddr_in*>(i->ifa_addr);
            if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
                // The address is copied into the map, so nothing refers to the list once it is
                // freed. A second address of the same family on one interface replaces the first.
                addresses[std::string(i->ifa_name) + "/ipv4"] = text;
            }
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            auto* in6 = reinterpret_cast<const struct sockaddr_in6*>(i->ifa_addr);
            if (::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text)) {
                addresses[std::string(i->ifa_name) + "/ipv6"] = text;
            }
        }
    }
    ::freeifaddrs(list);
    if (addresses.empty()) return std::nullopt;
    return addresses;
}

std::string pickIPAddress(const std::optional<AddressMap>& addresses, bool preferIPv4) {
    if (!addresses) return "0.0.0.0";
    const char* first = preferIPv4 ? "/ipv4" : "/ipv6";
    const char* second = preferIPv4 ? "/ipv6" : "/ipv4";
    // The interface outranks the family: with only "en0/ipv6" and "pdp_ip0/ipv4" present, the en0
    // address is returned even when IPv4 is preferred.
    for (const char* iface : {"en0", "pdp_ip0"}) {
        for (const char* family : {first, second}) {
            auto found = addresses->find(std::string(iface) + family);
            if (found != addresses->end()) return found->second;
        }
    }
    // The desktop's interfaces have other names: any of them, preferred family first.
    for (const char* family : {first, second}) {
        // The map is sorted by key, so "eth0/ipv4" is taken before "wlan0/ipv4". Both suffixes are
        // five characters long, and the size test keeps the subtraction from wrapping.
        for (const auto& [key, address] : *addresses) {
            if (key.size() >= 5 && key.compare(key.size() - 5, 5, family) == 0) return address;
        }
    }
    return "0.0.0.0";
}

std::string getIPAddress(bool preferIPv4) {
    return pickIPAddress(getIPAddresses(), preferIPv4);
}

// For the key b, {"a":"1","b":"2"} flattens to a:1,b:2, splits into a:1 and b:2, and gives "2".
// Spaces are kept, so they count when an element is compared with the key.
std::string componString(const std::string& text, const std::string& key) {
    std::string flat;
    for (char c : text) {
        if (c != '{' && c != '}' && c != '"' && c != '[' && c != ']') flat += c;
    }
    auto split = [](const std::string& s, char sep) {
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t at; (at = s.find(sep, start)) != std::string::npos; start = at + 1) {
            parts.push_back(s.substr(start, at - start));
        }
        // The rest after the last separator is added even when empty, so the result has at least
        // one part.
        parts.push_back(s.substr(start));
        return parts;
    };
    std::string value;
    for (const auto& piece : split(flat, ',')) {
        auto elements = split(piece, ':');
        // The bound i + 1 leaves out the last element, which has nothing after it to serve as a
        // value.
        for (size_t i = 0; i + 1 < elements.size(); ++i) {
            if (elements[i] == key) value = elements[i + 1];
        }
    }
    return value;
}

}  // namespace Utils
