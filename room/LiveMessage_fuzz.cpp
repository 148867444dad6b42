// Fuzzes the room's reading of a chat push: the bytes are the "Json" text of a received
// envelope (one record or a "chart_records" history), read as the room does for an own id of
// 1001, then every record is written back as the client sends records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "room/LiveMessagePackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto envelope = platform::Dictionary::make({{"SendKind", platform::Value(2)},
                                                {"SendCommand", platform::Value(7)},
                                                {"RoomNumber", platform::Value(50001)},
                                                {"Json", platform::Value(text)}});
    auto package = LiveMessagePackage::initWithJson(envelope, 1001);
    for (const auto& body : package->messages) (void)body->toRequestJsonString();
    (void)package->toRequestJsonData();
    return 0;
}
