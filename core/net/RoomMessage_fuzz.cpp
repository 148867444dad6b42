// Fuzzes the main link's body reader of the 10005 room message packet.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/net/LinkBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so any read past the body is caught.
    const std::vector<uint8_t> body(data, data + size);
    platform::Dict d = LinkBodies::roomMessage(body);
    if (d)
        (void)LinkBodies::roomNotificationName(d->integerForKey("SendKind"),
                                               d->integerForKey("SendCommand"), false);
    return 0;
}
