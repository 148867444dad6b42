// Fuzzes the main link's body reader of the 30001 picture packet.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/net/LinkBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so any read past the body is caught.
    const std::vector<uint8_t> body(data, data + size);
    (void)LinkBodies::pictureData(body);
    return 0;
}
