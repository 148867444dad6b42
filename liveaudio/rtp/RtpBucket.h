// Send queues of the session wrapper: a plain FIFO with a byte redline
// (CRtpBucket, 8 MB), an audio queue that drops its oldest packets instead of
// refusing (CRtpAudioBucket, 8192 bytes) and a video queue of whole frames
// (CRtpVideoBucket). Byte counts are payload sizes. No lock: the wrapper locks
// around them.
#pragma once

#include <cstdint>
#include <list>

#include "liveaudio/rtp/RtpPacket.h"
#include "liveaudio/transport/ProCopyDisabled.h"

class IRtpBucket {
  public:
    virtual void Destroy() = 0;
    virtual uint32_t GetTotalBytes() const = 0;
    // The oldest packet (no reference added) or null.
    virtual IRtpPacket* GetFront() = 0;
    // Queues the packet with a new reference; false when refused.
    virtual bool PushBackAddRef(IRtpPacket* packet) = 0;
    virtual void PopFrontRelease() = 0;
    virtual void Reset() = 0;
    // 0 is ignored.
    virtual void SetRedlineBytes(uint32_t bytes) = 0;
    virtual void SetRedlineFrames(uint32_t frames) = 0;

  protected:
    virtual ~IRtpBucket() = default;
};

class CRtpBucket : public IRtpBucket, public CProCopyDisabled {
  public:
    CRtpBucket() = default;
    ~CRtpBucket() override;

    void Destroy() override { delete this; }
    uint32_t GetTotalBytes() const override { return m_totalBytes; }
    IRtpPacket* GetFront() override;
    bool PushBackAddRef(IRtpPacket* packet) override;
    void PopFrontRelease() override;
    void Reset() override;
    void SetRedlineBytes(uint32_t bytes) override;
    void SetRedlineFrames(uint32_t) override {}

    uint32_t GetRedlineBytes() const { return m_redlineBytes; }
    size_t GetCount() const { return m_packets.size(); }

  protected:
    uint32_t m_redlineBytes = 8388608;
    uint32_t m_totalBytes = 0;
    std::list<IRtpPacket*> m_packets;
};

class CRtpAudioBucket : public CRtpBucket {
  public:
    CRtpAudioBucket() { m_redlineBytes = 8192; }
    // Never refuses: drops the oldest packets while at or above the redline.
    bool PushBackAddRef(IRtpPacket* packet) override;
};

class CRtpVideoBucket : public IRtpBucket, public CProCopyDisabled {
  public:
    explicit CRtpVideoBucket(uint32_t redlineFrames) : m_redlineFrames(redlineFrames) {}
    ~CRtpVideoBucket() override;

    void Destroy() override { delete this; }
    uint32_t GetTotalBytes() const override { return m_totalBytes; }
    IRtpPacket* GetFront() override;
    bool PushBackAddRef(IRtpPacket* packet) override;
    void PopFrontRelease() override;
    void Reset() override;
    void SetRedlineBytes(uint32_t bytes) override {
        if (bytes != 0) m_redlineBytes = bytes;
    }
    void SetRedlineFrames(uint32_t frames) override {
        if (frames != 0) m_redlineFrames = frames;
    }
    uint32_t GetRedlineFrames() const { return m_redlineFrames; }

  private:
    struct Frame {
        CRtpBucket* packets;
        bool keyFrame;
    };
    void DiscardAssembling();
    void DropFrame(Frame& frame);

    uint32_t m_redlineBytes = 8388608;
    uint32_t m_redlineFrames;
    uint32_t m_totalBytes = 0;
    uint32_t m_frameCount = 0;
    Frame m_assembling{nullptr, false};
    std::list<Frame> m_complete;
    Frame m_sending{nullptr, false};
    bool m_waitKeyFrame = true;
    uint32_t m_ssrc = 0;
};

// A video bucket for media types 4 and 5 on TCP-based session types (frame
// redline 30 and 5), an audio bucket for media type 3 there, else a plain one.
IRtpBucket* CreateRtpBucket(uint8_t mmType, uint8_t sessionType);
// TCP-based session types: 3, 4, 7, 8, 9, 10.
bool IsRtpTcpSessionType(uint8_t sessionType);
