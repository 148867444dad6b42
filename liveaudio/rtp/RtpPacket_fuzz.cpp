// Fuzzes the readers of received RTP bytes: a plain RTP packet (UDP sessions and the
// 2-byte-prefixed TCP session), an Ex frame (8-byte frame header, then RTP) as the
// TCP Ex sessions take it, and the stream of Ex frames cut from a transport's receive
// ring. Byte 0 picks the read size of the stream; the rest is the received bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "liveaudio/rtp/RtpPacket.h"
#include "liveaudio/transport/ProRecvPool.h"

namespace {

void readAll(const IRtpPacket* p) {
    (void)p->GetMarker();
    (void)p->GetPayloadType();
    (void)p->GetSequence();
    (void)p->GetTimeStamp();
    (void)p->GetSsrc();
    (void)p->GetMmId();
    (void)p->GetMmType();
    (void)p->GetKeyFrame();
    (void)p->GetFirstPacketOfFrame();
    const uint16_t n = p->GetPayloadSize();
    const uint8_t* payload = p->GetPayloadBuffer();
    uint32_t sum = 0;
    for (uint16_t i = 0; i < n; ++i) sum += payload[i];
    uint16_t size = 0;
    if (GetRtpFrameBuffer(p, &size) == nullptr || size != n + kRtpHeaderSize) __builtin_trap();
    (void)sum;
}

// One Ex frame as the sessions take it: copied into a packet's area, checked, headers
// pointed at it.
void takeFrame(const uint8_t* frame, size_t size) {
    if (!IsValidRtpFrame(frame, size)) return;
    auto* packet = static_cast<CRtpPacket*>(CreateRtpPacketBySize(size));
    if (packet == nullptr) return;
    if (packet->GetAreaSize() < size) __builtin_trap();
    std::memcpy(packet->GetAreaBuffer(), frame, size);
    packet->PointHeadersAt(packet->GetAreaBuffer());
    readAll(packet);
    packet->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t readSize = size_t(data[0]) * 4 + 1;
    // Exact-size copy, so any read past the bytes is caught.
    const std::vector<uint8_t> bytes(data + 1, data + size);

    uint8_t header[12];
    const uint8_t* payload = nullptr;
    uint16_t payloadSize = 0;
    if (ParseRtpPacket(bytes.data(), bytes.size(), header, &payload, &payloadSize) == 1 &&
        payload != nullptr) {
        if (payload < bytes.data() || payload + payloadSize > bytes.data() + bytes.size())
            __builtin_trap();
    }
    if (IRtpPacket* p = CreateRtpPacketFromRtp(bytes.data(), bytes.size())) {
        readAll(p);
        p->Release();
    }
    takeFrame(bytes.data(), bytes.size());

    // The stream: reads of readSize bytes into a small ring; every whole frame is taken.
    CProRecvPool pool;
    if (!pool.Create(4096)) return 0;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t idle = 0;
        uint8_t* to = pool.ContinuousIdleBuf(idle);
        const size_t n = std::min({idle, readSize, bytes.size() - at});
        if (n == 0) break;  // a frame longer than the ring: the link would be closed
        std::memcpy(to, bytes.data() + at, n);
        pool.Fill(n);
        at += n;
        for (;;) {
            const size_t held = pool.PeekDataSize();
            if (held < 8) break;
            uint8_t head[8];
            pool.PeekData(head, 8);
            const size_t length = RtpFrameLength(head);
            if (held < length + 8) break;
            std::vector<uint8_t> frame(length + 8);
            pool.PeekData(frame.data(), frame.size());
            pool.Flush(frame.size());
            if (length != 0) takeFrame(frame.data(), frame.size());
        }
    }
    pool.Destroy();
    return 0;
}
