// Reachability: whether the device has a route to the outside network, the
// stand-in of the phone platform's reachability test of the zero address
// (reachable, no connection to establish first). Read by Utils on the main
// thread before the start-up chain runs. Any thread.
#pragma once

#include <optional>

namespace platform {

class Reachability {
  public:
    // True when the routing table has a default route (IPv4 or IPv6) on an
    // interface that is up; false when there is none or the table cannot be
    // read. A forced state, when set, is returned instead.
    static bool isReachable();
    // Tests: force the answer (std::nullopt returns to the real test).
    static void setForcedForTesting(std::optional<bool> state);
};

}  // namespace platform
