// Fuzzes the main link's bodies that are read whole as JSON: 10029 forecast,
// 10036 and 10037 time-sharing points, 10038 call piece and 10039 red packet.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/net/LinkBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so any read past the body is caught.
    const std::vector<uint8_t> body(data, data + size);
    const platform::Value v = LinkBodies::jsonOfBody(body);
    if (platform::Dict d = v.dictValue()) (void)d->count();
    return 0;
}
