// The receive side of CRtpSessionBase: the one loop that every session type
// runs on OnRecv, and the frame readers of the framings that several types
// share. Frame of the Ex types: 8-byte frame header (see RtpPacket.h), then the
// 12-byte RTP header and the payload; the length-prefixed types carry a bare
// RTP packet behind a 2-byte big-endian length.
#include <cstring>
#include <vector>

#include "liveaudio/rtp/RtpFramework.h"
#include "liveaudio/rtp/RtpSessionBase.h"

void CRtpSessionBase::OnRecv(IProTransport* transport, const sockaddr_in* remoteAddr,
                             size_t addrLen) {
    // Held over all passes of the loop and taken before m_mutex; code that needs both must keep
    // that order.
    CProThreadMutexGuard callback(m_callbackMutex);
    // Input arrived now; a later pass of the loop (after a delivery) is not new input.
    const uint64_t arrived = m_clock.load()->GetTickCount();
    for (;;) {
        // Taken anew on each pass, with the checks repeated, because the delivery of the pass
        // before may have finished the session or replaced its transport.
        StateLock state(std::in_place, m_mutex);
        if (m_observer == nullptr || m_reactor == nullptr || m_transport == nullptr ||
            transport != m_transport) {
            return;
        }
        m_lastInputTime = arrived;
        // True means a frame was consumed and another may be waiting; false means too little data
        // is held or the loop has to stop.
        if (!ReadFrame(state, transport->GetRecvPool(), remoteAddr, addrLen)) return;
    }
}

// Rebuilds the frame header and the RTP header in front of a parsed payload.
void CRtpSessionBase::RebuildHeaders(CRtpPacket* packet, const uint8_t header[12],
                                     const uint8_t* payload, uint16_t payloadSize) const {
    // The 20 bytes before the payload must be writable, since 8 bytes of frame header and 12 of
    // RTP header are laid down there. The RTP header comes from the caller's copy, so overwriting
    // the received one does no harm.
    uint8_t* frame = const_cast<uint8_t*>(payload) - 20;
    packet->PointHeadersAt(frame);
    std::memset(frame, 0, 8);
    // The bare packet carries no mmId, so the sender's is filled in from the session: the filter
    // if one is set, otherwise the peer's id.
    packet->SetMmId(m_info.peerMmIdFilter != 0 ? m_info.peerMmIdFilter : m_info.peerMmId);
    packet->SetMmType(m_info.mmType);
    packet->SetPayloadSizeField(payloadSize);
    std::memcpy(frame + 8, header, 12);
    // Version 2 with no padding, extension or CSRC entries, because the header now sits directly
    // before the payload.
    frame[8] = 0x80;
}

bool CRtpSessionBase::ReadLengthPrefixed(StateLock& state, IProRecvPool* pool) {
    size_t held = pool->PeekDataSize();
    if (held < 2) return false;
    uint8_t prefix[2];
    pool->PeekData(prefix, 2);
    // Big-endian: the bytes 01 04 give 260, and the packet is taken once 262 bytes are held.
    size_t n = size_t(prefix[0] << 8 | prefix[1]);
    if (held < n + 2) return false;
    pool->Flush(2);
    // An empty packet only uses up its prefix; the loop goes on to the next one.
    if (n == 0) return true;
    // The packet is still removed from the pool, or the next prefix would be read from the middle
    // of it.
    if (!m_info.inputEnabled) {
        pool->Flush(n);
        return true;
    }
    Outcome outcome = Outcome::kNone;
    IRtpPacket* packet = TakeBarePacket(pool, n, outcome);
    if (outcome == Outcome::kNone) return true;
    return Deliver(state, outcome, packet, true);
}

IRtpPacket* CRtpSessionBase::TakeBarePacket(IProRecvPool* pool, size_t size, Outcome& outcome) {
    auto* packet = static_cast<CRtpPacket*>(CreateRtpPacketBySize(size));
    if (packet == nullptr) {
        pool->Flush(size);
        outcome = Outcome::kError;
        return nullptr;
    }
    uint8_t* area = packet->GetAreaBuffer();
    pool->PeekData(area, size);
    pool->Flush(size);
    uint8_t header[12];
    const uint8_t* payload = nullptr;
    uint16_t payloadSize = 0;
    // A packet that does not parse is dropped with kNone, so the link stays up; a failed
    // allocation above gives kError instead.
    if (!ParseRtpPacket(area, size, header, &payload, &payloadSize) || payload == nullptr) {
        packet->Release();
        outcome = Outcome::kNone;
        return nullptr;
    }
    RebuildHeaders(packet, header, payload, payloadSize);
    outcome = Outcome::kPacket;
    return packet;
}

bool CRtpSessionBase::PeekFrameHeader(IProRecvPool* pool, size_t held, size_t& length) {
    if (held < 8) return false;
    uint8_t header[8];
    pool->PeekData(header, 8);
    length = RtpFrameLength(header);
    return true;
}

// Default for types that expect no handshake frame; those with a handshake override it.
CRtpSessionBase::Outcome CRtpSessionBase::OnHandshakeFrame(uint8_t*, size_t) {
    return Outcome::kError;
}

bool CRtpSessionBase::ReadExStream(StateLock& state, IProRecvPool* pool) {
    size_t held = pool->PeekDataSize();
    size_t length = 0;
    // Nothing is consumed until the whole frame is held, so a frame split over several reads is
    // looked at again from its start.
    if (!PeekFrameHeader(pool, held, length) || held < length + 8) return false;
    // A header with length 0 is a keep-alive: it has already counted as input in OnRecv and yields
    // no packet.
    if (length == 0) {
        pool->Flush(8);
        return true;
    }
    if (length > kRtpMaxPayloadSize - 8u) {
        pool->Flush(length + 8);
        return Deliver(state, Outcome::kError, nullptr, true);
    }
    if (!HandshakeComplete()) {
        // The handshake frame is copied out and flushed first, so the pool already stands at the
        // next frame whatever the handler decides.
        std::vector<uint8_t> frame(length + 8);
        pool->PeekData(frame.data(), frame.size());
        pool->Flush(frame.size());
        Outcome outcome = OnHandshakeFrame(frame.data(), length);
        if (outcome == Outcome::kNone) return true;
        return Deliver(state, outcome, nullptr, outcome == Outcome::kHandshakeDone);
    }
    Outcome outcome = Outcome::kNone;
    IRtpPacket* packet = TakeDataFrame(pool, length, outcome);
    if (outcome == Outcome::kNone) return true;
    return Deliver(state, outcome, packet, true);
}

bool CRtpSessionBase::AcceptsDataFrame(CRtpPacket* packet, uint8_t* frame, size_t size) const {
    // Validity comes first, because the id and media type are then read through the headers inside
    // this frame. A peerMmIdFilter of 0 lets any sender through, while the media type has to match
    // exactly.
    if (!IsValidRtpFrame(frame, size)) return false;
    packet->PointHeadersAt(frame);
    return (m_info.peerMmIdFilter == 0 || packet->GetMmId() == m_info.peerMmIdFilter) &&
           packet->GetMmType() == m_info.mmType;
}

IRtpPacket* CRtpSessionBase::TakeDataFrame(IProRecvPool* pool, size_t length, Outcome& outcome) {
    if (!m_info.inputEnabled) {
        pool->Flush(length + 8);
        outcome = Outcome::kNone;
        return nullptr;
    }
    auto* packet = static_cast<CRtpPacket*>(CreateRtpPacketBySize(length + 8));
    if (packet == nullptr) {
        pool->Flush(length + 8);
        outcome = Outcome::kError;
        return nullptr;
    }
    uint8_t* frame = packet->GetAreaBuffer();
    pool->PeekData(frame, length + 8);
    pool->Flush(length + 8);
    if (!AcceptsDataFrame(packet, frame, length + 8)) {
        outcome = Outcome::kError;
        packet->Release();
        return nullptr;
    }
    outcome = Outcome::kPacket;
    // Runs only on accepted frames; the secure client deciphers the payload in place here, before
    // the observer sees it.
    OnDataFrame(packet);
    return packet;
}
