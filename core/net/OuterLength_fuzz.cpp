// Fuzzes the outer length of a command-254 packet as the main link, the second link
// and the audio-host link keep it (returnBodyToData): the input is split into reads
// (the first byte picks the read size). Each read gives the length it announces, or
// the one kept before when it announces none.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/net/CommonObject.h"
#include "core/net/OuterLength.h"
#include "core/net/TcpObject.h"
#include "core/net/VoiceObject.h"
#include "platform/foundation/TestLoop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    platform::TestLoop testLoop;
    const size_t readSize = size_t(data[0]) + 1;
    auto main = CommonObject::sharedInstance();
    auto second = TcpObject::sharedInstance();
    auto audio = VoiceObject::sharedInstance();
    int32_t kept = 0;
    for (size_t at = 1; at < size; at += readSize) {
        // An exact-size copy, so any read past the read's end is caught.
        const std::vector<uint8_t> read(data + at, data + at + std::min(readSize, size - at));
        if (auto length = LinkBodies::outerLengthOf254(read)) kept = *length;
        if (main->returnBodyToData(read) != kept) __builtin_trap();
        if (second->returnBodyToData(read) != kept) __builtin_trap();
        if (audio->returnBodyToData(read) != kept) __builtin_trap();
    }
    VoiceObject::resetForTesting();
    TcpObject::resetForTesting();
    CommonObject::resetForTesting();
    return 0;
}
