/*
 * Holds reference-counted packets until they are sent, with a different overflow policy for each
 * kind of queue. A successful push takes a reference, and popping, dropping or resetting gives it
 * back. The video queue moves whole frames from assembling to complete to sending, so a reader
 * never sees a frame that lacks its end. Readers call GetFront and then PopFrontRelease.
 */
#include "liveaudio/rtp/RtpBucket.h"

#include "liveaudio/rtp/RtpSession.h"

namespace {

// Largest payload total a frame may reach while its marker packet is still outstanding; exactly
// this size is accepted.
constexpr uint32_t kMaxFrameBytes = 3110399;

}  // namespace

bool IsRtpTcpSessionType(uint8_t t) {
    return t == RTP_ST_TCPCLIENT || t == RTP_ST_TCPSERVER || t == RTP_ST_TCPCLIENT_EX ||
           t == RTP_ST_TCPSERVER_EX || t == RTP_ST_SSLCLIENT_EX || t == RTP_ST_SSLSERVER_EX;
}

IRtpBucket* CreateRtpBucket(uint8_t mmType, uint8_t sessionType) {
    if (IsRtpTcpSessionType(sessionType)) {
        if (mmType == 4) return new CRtpVideoBucket(30);
        if (mmType == 5) return new CRtpVideoBucket(5);
        if (mmType == 3) return new CRtpAudioBucket;
    }
    return new CRtpBucket;
}

CRtpBucket::~CRtpBucket() {
    Reset();
}

IRtpPacket* CRtpBucket::GetFront() {
    return m_packets.empty() ? nullptr : m_packets.front();
}

// The redline is tested before the packet is added, so the last accepted packet may carry the
// total past it.
bool CRtpBucket::PushBackAddRef(IRtpPacket* packet) {
    if (packet == nullptr || m_totalBytes >= m_redlineBytes) return false;
    packet->AddRef();
    m_packets.push_back(packet);
    m_totalBytes += packet->GetPayloadSize();
    return true;
}

void CRtpBucket::PopFrontRelease() {
    if (m_packets.empty()) return;
    IRtpPacket* p = m_packets.front();
    m_packets.pop_front();
    // The size is read before Release, which may drop the last reference. It must equal the size
    // counted at the push, or the total drifts.
    m_totalBytes -= p->GetPayloadSize();
    p->Release();
}

void CRtpBucket::Reset() {
    for (IRtpPacket* p : m_packets) p->Release();
    m_packets.clear();
    m_totalBytes = 0;
}

void CRtpBucket::SetRedlineBytes(uint32_t bytes) {
    if (bytes != 0) m_redlineBytes = bytes;
}

// Trims first and adds afterwards, so the total may end above the redline. At 8200 bytes with a
// 160-byte front packet, one drop leaves 8040, and a new 160-byte packet makes it 8200 again.
bool CRtpAudioBucket::PushBackAddRef(IRtpPacket* packet) {
    if (packet == nullptr) return false;
    while (!m_packets.empty() && m_totalBytes >= m_redlineBytes) PopFrontRelease();
    packet->AddRef();
    m_packets.push_back(packet);
    m_totalBytes += packet->GetPayloadSize();
    return true;
}

CRtpVideoBucket::~CRtpVideoBucket() {
    Reset();
}

// Subtracts only what the frame still holds; packets already popped from a sending frame were
// deducted then. The null pointer makes a second call do nothing.
void CRtpVideoBucket::DropFrame(Frame& frame) {
    if (frame.packets == nullptr) return;
    m_totalBytes -= frame.packets->GetTotalBytes();
    frame.packets->Destroy();
    frame.packets = nullptr;
}

void CRtpVideoBucket::DiscardAssembling() {
    DropFrame(m_assembling);
}

void CRtpVideoBucket::Reset() {
    DropFrame(m_assembling);
    DropFrame(m_sending);
    for (Frame& f : m_complete) DropFrame(f);
    m_complete.clear();
    m_totalBytes = 0;
    m_frameCount = 0;
    m_waitKeyFrame = true;
}

// Accepts packets only as part of a frame sequence that began with a key frame. Once the sequence
// breaks, packets are refused until the first packet of a key frame arrives, which also fixes the
// SSRC to follow.
bool CRtpVideoBucket::PushBackAddRef(IRtpPacket* packet) {
    if (packet == nullptr) return false;
    if (m_waitKeyFrame) {
        if (!(packet->GetKeyFrame() && packet->GetFirstPacketOfFrame())) return false;
        m_waitKeyFrame = false;
        m_ssrc = packet->GetSsrc();
    } else if (packet->GetSsrc() != m_ssrc) {
        // The packet with the new SSRC is refused even if it starts a key frame; complete frames
        // stay queued.
        DiscardAssembling();
        m_waitKeyFrame = true;
        return false;
    }
    if (packet->GetFirstPacketOfFrame()) {
        // A new first packet means the previous frame never got its marker, so the partial frame
        // goes.
        DiscardAssembling();
        m_assembling.packets = new CRtpBucket;
        // Lifts the inner limit because the push result below is ignored; the frame size check
        // does the limiting instead.
        m_assembling.packets->SetRedlineBytes(0xFFFFFFFFu);
        m_assembling.keyFrame = packet->GetKeyFrame();
        ++m_frameCount;
    } else if (m_assembling.packets == nullptr) {
        m_waitKeyFrame = true;
        return false;
    }
    (void)m_assembling.packets->PushBackAddRef(packet);
    m_totalBytes += packet->GetPayloadSize();
    if (!packet->GetMarker()) {
        if (m_assembling.packets->GetTotalBytes() <= kMaxFrameBytes) return true;
        DiscardAssembling();
        m_waitKeyFrame = true;
        return false;
    }
    // The pointer moves to done and m_assembling is cleared without destroying it, so the frame
    // keeps a single owner.
    Frame done = m_assembling;
    m_assembling = Frame{nullptr, false};
    // A key frame can be decoded without the earlier frames, so it replaces those waiting and
    // skips the redline checks. A frame already being sent is left to finish.
    if (done.keyFrame) {
        for (Frame& f : m_complete) DropFrame(f);
        m_complete.clear();
        m_complete.push_back(done);
        return true;
    }
    // The byte total includes this frame and the rest of the sending one, while the frame count
    // covers only waiting frames. With a redline of 5, a frame is accepted when 4 wait and dropped
    // when 5 do.
    if (m_totalBytes <= m_redlineBytes && m_complete.size() < m_redlineFrames) {
        m_complete.push_back(done);
        return true;
    }
    DropFrame(done);
    m_waitKeyFrame = true;
    return false;
}

// Repeated calls return the same packet until it is popped. The next complete frame is taken only
// when the current one is used up.
IRtpPacket* CRtpVideoBucket::GetFront() {
    if (m_sending.packets == nullptr || m_sending.packets->GetFront() == nullptr) {
        DropFrame(m_sending);
        if (m_complete.empty()) return nullptr;
        m_sending = m_complete.front();
        m_complete.pop_front();
    }
    return m_sending.packets->GetFront();
}

// Pops only from the sending frame, so it does nothing until GetFront has selected one.
void CRtpVideoBucket::PopFrontRelease() {
    if (m_sending.packets == nullptr) return;
    IRtpPacket* p = m_sending.packets->GetFront();
    if (p != nullptr) m_totalBytes -= p->GetPayloadSize();
    m_sending.packets->PopFrontRelease();
    if (m_sending.packets->GetFront() == nullptr) {
        m_sending.packets->Destroy();
        m_sending.packets = nullptr;
    }
}
