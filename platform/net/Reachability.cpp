#include "platform/net/Reachability.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace platform {

namespace {

// -1: not forced; 0 or 1: the forced answer.
std::atomic<int> forced{-1};

bool interfaceUp(const std::string& name) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) return false;
    struct ifreq req;
    std::memset(&req, 0, sizeof req);
    std::strncpy(req.ifr_name, name.c_str(), IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &req) == 0 && (req.ifr_flags & IFF_UP) &&
              (req.ifr_flags & IFF_RUNNING) && !(req.ifr_flags & IFF_LOOPBACK);
    ::close(fd);
    return up;
}

// /proc/net/route: "Iface Destination Gateway Flags ..." in hex; the
// default route has destination 00000000 and the up flag (0x1).
bool ipv4DefaultRoute() {
    std::ifstream in("/proc/net/route");
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string iface, dest, gateway, flags;
        if (!(fields >> iface >> dest >> gateway >> flags)) continue;
        if (dest == "00000000" && (std::strtoul(flags.c_str(), nullptr, 16) & 0x1) &&
            interfaceUp(iface)) {
            return true;
        }
    }
    return false;
}

// /proc/net/ipv6_route: "dest destlen src srclen nexthop metric refcnt use
// flags iface"; the default route has a zero destination of length 00.
bool ipv6DefaultRoute() {
    std::ifstream in("/proc/net/ipv6_route");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string dest, destLen, src, srcLen, hop, metric, ref, use, flags, iface;
        if (!(fields >> dest >> destLen >> src >> srcLen >> hop >> metric >> ref >> use >> flags >>
              iface)) {
            continue;
        }
        if (dest == std::string(32, '0') && destLen == "00" && iface != "lo" &&
            (std::strtoul(flags.c_str(), nullptr, 16) & 0x1) && interfaceUp(iface)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool Reachability::isReachable() {
    int f = forced.load();
    if (f >= 0) return f == 1;
    return ipv4DefaultRoute() || ipv6DefaultRoute();
}

void Reachability::setForcedForTesting(std::optional<bool> state) {
    forced.store(state ? (*state ? 1 : 0) : -1);
}

}  // namespace platform
