/*
 * Converts the session info record to and from its wire form, in which 32-bit fields are
 * big-endian and flags are single bytes. Both directions copy the whole record first, so fields
 * without a conversion travel as they lie in memory, and then overwrite the converted ones at
 * fixed offsets that must match the struct's layout.
 */
#include <cstring>

#include "liveaudio/rtp/RtpSession.h"

namespace {

void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

void RtpSessionInfoToWire(const RtpSessionInfo& info, uint8_t out[kRtpSessionInfoSize]) {
    std::memcpy(out, &info, kRtpSessionInfoSize);
    Put32(out + 0, info.roomId);
    Put32(out + 4, info.ownMmId);
    Put32(out + 8, info.peerMmId);
    out[12] = info.inputEnabled ? 1 : 0;
    Put32(out + 16, info.peerMmIdFilter);
    out[20] = info.outputEnabled ? 1 : 0;
    Put32(out + 24, info.ownMmIdFilter);
}

void RtpSessionInfoFromWire(const uint8_t in[kRtpSessionInfoSize], RtpSessionInfo& info) {
    std::memcpy(&info, in, kRtpSessionInfoSize);
    info.roomId = Get32(in + 0);
    info.ownMmId = Get32(in + 4);
    info.peerMmId = Get32(in + 8);
    // Any non-zero byte counts as true; a bool must hold 0 or 1.
    info.inputEnabled = in[12] != 0;
    info.peerMmIdFilter = Get32(in + 16);
    info.outputEnabled = in[20] != 0;
    info.ownMmIdFilter = Get32(in + 24);
    // The sender may have filled the array without a terminator; this keeps later string reads
    // inside it.
    info.timeText[sizeof(info.timeText) - 1] = '\0';
}
