// Feeds arbitrary bytes to the property-list reader.
#include <cstddef>
#include <cstdint>

#include "platform/foundation/PropertyList.h"

// Whatever parses is written back as binary, so the writer meets unusual trees too; a returned
// error is an accepted outcome.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::Bytes bytes(data, data + size);
    auto v = platform::PropertyList::parse(bytes);
    if (v.isOk()) {
        auto out = platform::PropertyList::write(v.value(), platform::PropertyList::Format::Binary);
        (void)out;
    }
    return 0;
}
