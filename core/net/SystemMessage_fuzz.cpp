// Fuzzes the main link's reader of system (10010) and private (10009) message bodies.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/net/LinkBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so any read past the body is caught.
    const std::vector<uint8_t> body(data, data + size);
    (void)LinkBodies::chatMessage(body, true);
    (void)LinkBodies::chatMessage(body, false);
    return 0;
}
