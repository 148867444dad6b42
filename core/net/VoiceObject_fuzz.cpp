// Fuzzes the audio-host link's receive side: the input is split into reads (the first
// byte picks the read size) and fed to its Link as the socket would, so packets are
// reassembled across reads and every whole one is handled. Bytes kept between reads
// never outgrow what was read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/net/VoiceObject.h"
#include "platform/foundation/TestLoop.h"
#include "platform/net/TcpClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    platform::TestLoop testLoop;
    const size_t readSize = size_t(data[0]) + 1;
    auto link = VoiceObject::sharedInstance()->link();
    // A socket that never connects: the link asks it for no further read.
    auto socket = platform::TcpClient::create(link, testLoop.loop());
    size_t fed = 0;
    for (size_t at = 1; at < size; at += readSize) {
        // An exact-size copy, so any read past the read's end is caught.
        const std::vector<uint8_t> read(data + at, data + at + std::min(readSize, size - at));
        fed += read.size();
        link->onSocketDidRead(*socket, read);
        if (link->receiveBuffer()->size() > fed) __builtin_trap();
    }
    socket.reset();
    link.reset();
    VoiceObject::resetForTesting();
    testLoop.runUntilIdle();
    return 0;
}
