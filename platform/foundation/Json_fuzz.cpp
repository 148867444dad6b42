// Feeds arbitrary bytes to the JSON reader and writes back whatever it accepts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto v = platform::Json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (v.isOk()) {
        auto text = platform::Json::write(v.value());
        if (text.isOk()) {
            auto again = platform::Json::parse(text.value());
            if (again.isError() || !(again.value() == v.value())) __builtin_trap();
        }
    }
    return 0;
}
