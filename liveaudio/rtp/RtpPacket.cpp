/*
 * Builds, reads and checks RTP packets that sit behind an 8-byte frame header in one allocation.
 * The create functions all end in CreateInstance, which applies the size limits; the accessors
 * then work on the raw big-endian bytes through two pointers, one per header. A sender fills the
 * payload behind the headers, while a receiver puts a whole frame into the area and moves both
 * pointers onto it, after which the same accessors apply.
 */
#include "liveaudio/rtp/RtpPacket.h"

#include <cstring>
#include <new>

namespace {

uint16_t LoadBe16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}
uint32_t LoadBe32(const uint8_t* p) {
    // Each byte is widened before its shift, since a byte promoted to int and shifted by 24 would
    // reach the sign bit from 0x80 up.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void StoreBe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void StoreBe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

}  // namespace

// The 32 extra bytes are 8 of frame header, 12 of RTP header and 12 spare. Only these are zeroed;
// the payload area has undefined content until the caller fills it.
CRtpPacket* CRtpPacket::CreateInstance(size_t payloadSize) {
    if (payloadSize == 0 || payloadSize > kRtpMaxPayloadSize) return nullptr;
    auto* buffer = new (std::nothrow) uint8_t[payloadSize + 32];
    if (buffer == nullptr) return nullptr;
    auto* packet = new (std::nothrow) CRtpPacket;
    if (packet == nullptr) {
        delete[] buffer;
        return nullptr;
    }
    packet->m_buffer = buffer;
    packet->m_frame = buffer;
    packet->m_rtp = buffer + kRtpFrameHeaderSize;
    packet->m_area = buffer + kRtpFrameHeaderSize + kRtpHeaderSize;
    packet->m_areaSize = payloadSize;
    std::memset(buffer, 0, kRtpFrameHeaderSize + kRtpHeaderSize);
    // The 12 spare bytes at the end keep every framing inside the buffer.
    std::memset(buffer + 20 + payloadSize, 0, 12);
    return packet;
}

CRtpPacket::~CRtpPacket() {
    delete[] m_buffer;
}

// The payload position is derived from m_rtp and so moves along, while m_buffer stays as it is for
// the delete[]. The new position must lie inside this packet's own buffer.
void CRtpPacket::PointHeadersAt(uint8_t* frame) {
    m_frame = frame;
    m_rtp = frame + kRtpFrameHeaderSize;
}

void CRtpPacket::SetPayloadSizeField(uint16_t payloadSize) {
    // The largest payload gives 64512 + 12 = 64524, which still fits the 16-bit field.
    StoreBe16(m_frame + 6, uint16_t(payloadSize + kRtpHeaderSize));
}

void CRtpPacket::SetMarker(bool marker) {
    m_rtp[1] = uint8_t(marker ? (m_rtp[1] | 0x80) : (m_rtp[1] & 0x7F));
}
bool CRtpPacket::GetMarker() const {
    return (m_rtp[1] & 0x80) != 0;
}
void CRtpPacket::SetPayloadType(uint8_t type) {
    m_rtp[1] = uint8_t((m_rtp[1] & 0x80) | (type & 0x7F));
}
uint8_t CRtpPacket::GetPayloadType() const {
    return m_rtp[1] & 0x7F;
}
void CRtpPacket::SetSequence(uint16_t sequence) {
    StoreBe16(m_rtp + 2, sequence);
}
uint16_t CRtpPacket::GetSequence() const {
    return LoadBe16(m_rtp + 2);
}
void CRtpPacket::SetTimeStamp(uint32_t timeStamp) {
    StoreBe32(m_rtp + 4, timeStamp);
}
uint32_t CRtpPacket::GetTimeStamp() const {
    return LoadBe32(m_rtp + 4);
}
void CRtpPacket::SetSsrc(uint32_t ssrc) {
    StoreBe32(m_rtp + 8, ssrc);
}
uint32_t CRtpPacket::GetSsrc() const {
    return LoadBe32(m_rtp + 8);
}
void CRtpPacket::SetMmId(uint32_t mmId) {
    StoreBe32(m_frame, mmId);
}
uint32_t CRtpPacket::GetMmId() const {
    return LoadBe32(m_frame);
}
void CRtpPacket::SetMmType(uint8_t mmType) {
    m_frame[4] = mmType;
}
uint8_t CRtpPacket::GetMmType() const {
    return m_frame[4];
}
void CRtpPacket::SetKeyFrame(bool keyFrame) {
    m_frame[5] = uint8_t(keyFrame ? (m_frame[5] | 0x80) : (m_frame[5] & 0x7F));
}
bool CRtpPacket::GetKeyFrame() const {
    return (m_frame[5] & 0x80) != 0;
}
void CRtpPacket::SetFirstPacketOfFrame(bool first) {
    m_frame[5] = uint8_t(first ? (m_frame[5] | 0x40) : (m_frame[5] & 0xBF));
}
bool CRtpPacket::GetFirstPacketOfFrame() const {
    return (m_frame[5] & 0x40) != 0;
}
uint16_t CRtpPacket::GetPayloadSize() const {
    // Holds only for a length field of 12 or more: a keep-alive's 0 would wrap to 65524.
    return uint16_t(LoadBe16(m_frame + 6) - kRtpHeaderSize);
}

IRtpPacket* CreateRtpPacketBySize(size_t payloadSize) {
    CRtpPacket* packet = CRtpPacket::CreateInstance(payloadSize);
    if (packet == nullptr) return nullptr;
    packet->SetPayloadSizeField(uint16_t(payloadSize));
    packet->GetFrameBuffer()[8] = 0x80;
    return packet;
}

IRtpPacket* CreateRtpPacket(const void* payload, size_t payloadSize) {
    if (payload == nullptr) return nullptr;
    IRtpPacket* packet = CreateRtpPacketBySize(payloadSize);
    if (packet != nullptr) std::memcpy(packet->GetPayloadBuffer(), payload, payloadSize);
    return packet;
}

int ParseRtpPacket(const void* rtp, size_t size, uint8_t header[12], const uint8_t** payload,
                   uint16_t* payloadSize) {
    if (payload != nullptr) *payload = nullptr;
    if (payloadSize != nullptr) *payloadSize = 0;
    const auto* b = static_cast<const uint8_t*>(rtp);
    if (b == nullptr || size < kRtpHeaderSize) return 0;
    // Copied before the version check, so the header may be written even when the result is 0.
    if (header != nullptr) std::memcpy(header, b, kRtpHeaderSize);
    if ((b[0] & 0xC0) != 0x80) return 0;
    size_t h = kRtpHeaderSize + 4 * size_t(b[0] & 0x0F);
    if (size < h) return 0;
    if (b[0] & 0x10) {
        if (size < h + 4) return 0;
        // The extension's second 16-bit field counts 32-bit words after its own 4 bytes: with h at
        // 12 and a count of 1, h becomes 12 + 4 + 4 = 20.
        h = h + 4 + 4 * size_t(LoadBe16(b + h + 2));
        if (size < h) return 0;
    }
    size_t n = size - h;
    if (b[0] & 0x20) {
        if (size < h + 1) return 0;
        size_t count = b[size - 1];
        // The last byte counts the padding including itself, so 0 is taken as 1: 15 bytes behind a
        // 12-byte header leave 3, less 1 gives a payload of 2.
        if (count == 0) count = 1;
        if (size < h + count) return 0;
        n -= count;
    }
    // A payload above the packet limit is no packet of this link.
    if (n > kRtpMaxPayloadSize) return 0;
    if (n > 0) {
        // Points into the caller's bytes, so it is valid only as long as they are.
        if (payload != nullptr) *payload = b + h;
        if (payloadSize != nullptr) *payloadSize = uint16_t(n);
    }
    return 1;
}

IRtpPacket* CreateRtpPacketFromRtp(const void* rtp, size_t size) {
    if (rtp == nullptr || size == 0) return nullptr;
    uint8_t header[12];
    const uint8_t* payload = nullptr;
    uint16_t payloadSize = 0;
    if (!ParseRtpPacket(rtp, size, header, &payload, &payloadSize) || payload == nullptr ||
        payloadSize == 0) {
        return nullptr;
    }
    IRtpPacket* packet = CreateRtpPacket(payload, payloadSize);
    if (packet == nullptr) return nullptr;
    uint8_t* rtpHeader = packet->GetPayloadBuffer() - kRtpHeaderSize;
    std::memcpy(rtpHeader, header, kRtpHeaderSize);
    // The copied first byte may still announce CSRCs, an extension or padding that were left out
    // of the new packet; a reader would then skip payload bytes.
    rtpHeader[0] = 0x80;
    return packet;
}

bool IsValidRtpFrame(const void* frame, size_t size) {
    const auto* b = static_cast<const uint8_t*>(frame);
    // The size test comes first because the length field and byte 8 may only be read once more
    // than 20 bytes are known to be there.
    if (b == nullptr || size <= kRtpFrameHeaderSize + kRtpHeaderSize) return false;
    if (size != size_t(LoadBe16(b + 6)) + kRtpFrameHeaderSize) return false;
    return b[8] == 0x80;
}

const uint8_t* GetRtpFrameBuffer(const IRtpPacket* packet, uint16_t* size) {
    if (packet == nullptr || size == nullptr) return nullptr;
    *size = uint16_t(packet->GetPayloadSize() + kRtpHeaderSize);
    return packet->GetPayloadBuffer() - kRtpHeaderSize;
}
