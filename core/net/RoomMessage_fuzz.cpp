// Fuzzes the 10005 room message as both links take it: the body reader, then the
// dispatch table of the main link and (for a non-empty body, as the second link
// skips empty ones) the second link's table with the message's kind and command.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/net/LinkBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so any read past the body is caught.
    const std::vector<uint8_t> body(data, data + size);
    platform::Dict d = LinkBodies::roomMessage(body);
    if (d) {
        const int64_t kind = d->integerForKey("SendKind");
        const int64_t command = d->integerForKey("SendCommand");
        (void)LinkBodies::roomNotificationName(kind, command, false);
        if (!body.empty()) (void)LinkBodies::roomNotificationName(kind, command, true);
    }
    return 0;
}
