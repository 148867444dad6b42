/*
 * Held packets sit in a map keyed by a 64-bit extended sequence number, so map order stays stream
 * order when the 16-bit number wraps. PushBack extends each number around m_expected, the next key
 * due, and PopFront hands out the lowest key once it is due or its gap has been waited out. The
 * map owns one reference per held packet.
 */
#include "liveaudio/rtp/ProReorder.h"

RtpSeqRelation RtpCompareSequence(uint16_t s, uint16_t e) {
    uint16_t forward = uint16_t(s - e);
    uint16_t backward = uint16_t(e - s);
    if (forward == 0) return RtpSeqRelation::kEqual;
    // For example, s = 5 and e = 65534 give a forward distance of 7, so s is ahead although it is
    // smaller.
    if (forward < backward && forward < 15000) return RtpSeqRelation::kAhead;
    if (backward < forward && backward < 15000) return RtpSeqRelation::kBehind;
    return RtpSeqRelation::kUnrelated;
}

CProReorder::~CProReorder() {
    Reset();
}

void CProReorder::SetDepth(uint32_t depth) {
    if (depth != 0) m_depth = depth;
}

void CProReorder::Reset() {
    for (auto& entry : m_packets) entry.second->Release();
    m_packets.clear();
    m_expected = kNone;
    m_lastPushTime = 0;
}

void CProReorder::Restart(IRtpPacket* packet, uint16_t sequence, uint64_t now) {
    for (auto& entry : m_packets) entry.second->Release();
    m_packets.clear();
    // The magic field carries the arrival time, from which PopFront measures the gap wait.
    packet->SetMagic(now);
    packet->AddRef();
    m_packets[sequence] = packet;
    m_expected = sequence;
    m_lastPushTime = now;
}

void CProReorder::PushBack(IRtpPacket* packet) {
    if (packet == nullptr) return;
    uint16_t s = packet->GetSequence();
    uint64_t now = m_clock->GetTickCount();
    if (m_expected == kNone) {
        m_expected = s;
        m_lastPushTime = now;
    }
    if (now - m_lastPushTime > uint64_t(m_resetSeconds) * 1000) {
        Restart(packet, s, now);
        return;
    }
    uint64_t ext = 0;
    uint16_t e = uint16_t(m_expected);
    uint64_t wraps = m_expected & ~uint64_t(0xFFFF);
    switch (RtpCompareSequence(s, e)) {
        case RtpSeqRelation::kEqual:
            ext = m_expected;
            break;
        case RtpSeqRelation::kAhead:
            ext = wraps | s;
            // With 65535 expected and 2 arriving, the key becomes 65538.
            if (s < e) ext += 0x10000;
            break;
        case RtpSeqRelation::kBehind:
            ext = wraps | s;
            if (s > e) {
                // Before the first wrap there is nothing to borrow from: late.
                if (wraps == 0) return;
                ext -= 0x10000;
            }
            break;
        case RtpSeqRelation::kUnrelated:
            Restart(packet, s, now);
            return;
    }
    if (ext < m_expected || m_packets.count(ext) != 0) return;
    packet->SetMagic(now);
    packet->AddRef();
    m_packets[ext] = packet;
    m_lastPushTime = now;
}

IRtpPacket* CProReorder::PopFront() {
    if (m_packets.empty()) return nullptr;
    auto first = m_packets.begin();
    uint64_t k = first->first;
    IRtpPacket* packet = first->second;
    // A gap is skipped when enough packets are held or the lowest one has waited long enough.
    if (k != m_expected && m_packets.size() < m_depth &&
        m_clock->GetTickCount() - packet->GetMagic() < uint64_t(m_gapWaitSeconds) * 1000) {
        return nullptr;
    }
    m_packets.erase(first);
    // Numbers skipped here now count as late if they still arrive.
    m_expected = k + 1;
    return packet;
}
