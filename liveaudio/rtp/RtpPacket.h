// The one packet object of the live-audio stack: an RTP packet (RFC 3550 fixed
// header and payload) behind an 8-byte frame header, in one contiguous buffer,
// so that every link framing is a contiguous range of it and a send needs no
// copy. Built by the live client and the sessions; handed between threads, used
// by one thread at a time; only the reference count is guarded.
//
// Frame header (big-endian):
//   offset size field
//   0      4    mmId    id of the sending party
//   4      1    mmType  media type (3 audio, 4 and 5 video)
//   5      1    flags   bit 7 key frame, bit 6 first packet of a frame
//   6      2    length  bytes after the frame header (12 + payload); 0 = keep-alive
// RTP fixed header (big-endian):
//   0 V/P/X/CC (0x80 when built here), 1 marker|payload type, 2 sequence,
//   4 time stamp, 8 SSRC
#pragma once

#include <cstddef>
#include <cstdint>

#include "liveaudio/transport/ProRefCount.h"

constexpr uint16_t kRtpMaxPayloadSize = 64512;  // 0xFC00
constexpr size_t kRtpFrameHeaderSize = 8;
constexpr size_t kRtpHeaderSize = 12;

class IRtpPacket {
  public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual void SetMarker(bool marker) = 0;
    virtual bool GetMarker() const = 0;
    virtual void SetPayloadType(uint8_t type) = 0;
    virtual uint8_t GetPayloadType() const = 0;
    virtual void SetSequence(uint16_t sequence) = 0;
    virtual uint16_t GetSequence() const = 0;
    virtual void SetTimeStamp(uint32_t timeStamp) = 0;
    virtual uint32_t GetTimeStamp() const = 0;
    virtual void SetSsrc(uint32_t ssrc) = 0;
    virtual uint32_t GetSsrc() const = 0;
    virtual void SetMmId(uint32_t mmId) = 0;
    virtual uint32_t GetMmId() const = 0;
    virtual void SetMmType(uint8_t mmType) = 0;
    virtual uint8_t GetMmType() const = 0;
    virtual void SetKeyFrame(bool keyFrame) = 0;
    virtual bool GetKeyFrame() const = 0;
    virtual void SetFirstPacketOfFrame(bool first) = 0;
    virtual bool GetFirstPacketOfFrame() const = 0;
    virtual uint8_t* GetPayloadBuffer() = 0;
    virtual const uint8_t* GetPayloadBuffer() const = 0;
    virtual uint16_t GetPayloadSize() const = 0;
    virtual void SetMagic(uint64_t magic) = 0;
    virtual uint64_t GetMagic() const = 0;

  protected:
    virtual ~IRtpPacket() = default;
};

class CRtpPacket : public IRtpPacket, public CProRefCount {
  public:
    // Payload area of size bytes (1 to 64512), headers zeroed; null otherwise.
    static CRtpPacket* CreateInstance(size_t payloadSize);

    int32_t AddRef() override { return CProRefCount::AddRef(); }
    int32_t Release() override { return CProRefCount::Release(); }
    void SetMarker(bool marker) override;
    bool GetMarker() const override;
    void SetPayloadType(uint8_t type) override;
    uint8_t GetPayloadType() const override;
    void SetSequence(uint16_t sequence) override;
    uint16_t GetSequence() const override;
    void SetTimeStamp(uint32_t timeStamp) override;
    uint32_t GetTimeStamp() const override;
    void SetSsrc(uint32_t ssrc) override;
    uint32_t GetSsrc() const override;
    void SetMmId(uint32_t mmId) override;
    uint32_t GetMmId() const override;
    void SetMmType(uint8_t mmType) override;
    uint8_t GetMmType() const override;
    void SetKeyFrame(bool keyFrame) override;
    bool GetKeyFrame() const override;
    void SetFirstPacketOfFrame(bool first) override;
    bool GetFirstPacketOfFrame() const override;
    uint8_t* GetPayloadBuffer() override { return m_rtp + kRtpHeaderSize; }
    const uint8_t* GetPayloadBuffer() const override { return m_rtp + kRtpHeaderSize; }
    uint16_t GetPayloadSize() const override;
    void SetMagic(uint64_t magic) override { m_magic = magic; }
    uint64_t GetMagic() const override { return m_magic; }

    // Receivers: re-point the two headers at an offset of the buffer (the RTP
    // header 8 bytes behind the frame header) after reading a frame into it.
    void PointHeadersAt(uint8_t* frame);
    // The buffer area a receiver reads into (payload area of the creation).
    uint8_t* GetAreaBuffer() { return m_area; }
    size_t GetAreaSize() const { return m_areaSize; }
    // Frame header position (8 bytes before the RTP header).
    uint8_t* GetFrameBuffer() { return m_frame; }
    const uint8_t* GetFrameBuffer() const { return m_frame; }
    // Sets the frame header's length field (payload size + 12).
    void SetPayloadSizeField(uint16_t payloadSize);

  private:
    CRtpPacket() = default;
    ~CRtpPacket() override;

    uint8_t* m_buffer = nullptr;
    uint8_t* m_frame = nullptr;
    uint8_t* m_rtp = nullptr;
    uint8_t* m_area = nullptr;
    size_t m_areaSize = 0;
    uint64_t m_magic = 0;
};

// Big-endian 16-bit length field of a frame header.
inline uint16_t RtpFrameLength(const uint8_t* header) {
    return uint16_t(header[6] << 8 | header[7]);
}

// New packet holding a copy of the payload; null for null bytes, size 0 or
// above 64512.
IRtpPacket* CreateRtpPacket(const void* payload, size_t payloadSize);
// New packet whose payload area is not filled; null for size 0 or above 64512.
IRtpPacket* CreateRtpPacketBySize(size_t payloadSize);
// New packet with the payload and the header of a received plain RTP packet
// (CSRCs, extension and padding dropped; byte 0 forced to 0x80); null when the
// bytes are no RTP packet or carry no payload.
IRtpPacket* CreateRtpPacketFromRtp(const void* rtp, size_t size);
// 1 when the bytes are an RTP packet: header copy, payload position and size
// (null and 0 when no payload follows the header); else 0 with null and 0.
int ParseRtpPacket(const void* rtp, size_t size, uint8_t header[12], const uint8_t** payload,
                   uint16_t* payloadSize);
// True when the bytes are exactly one well-formed Ex frame: more than 20 bytes,
// size = length field + 8, RTP byte 0 exactly 0x80.
bool IsValidRtpFrame(const void* frame, size_t size);
// Position of the packet's RTP header and, in size, the RTP packet size
// (payload + 12); null (size untouched) for a null packet or size.
const uint8_t* GetRtpFrameBuffer(const IRtpPacket* packet, uint16_t* size);
