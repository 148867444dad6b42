// Puts received RTP packets back into sequence order within a bounded wait,
// dropping late and repeated ones. Used by the session wrapper for datagram
// links; no lock of its own (the owner locks around it).
#pragma once

#include <cstdint>
#include <map>

#include "liveaudio/rtp/RtpPacket.h"
#include "liveaudio/transport/ProClock.h"
#include "liveaudio/transport/ProCopyDisabled.h"

// Forward distance decides: s is ahead of e, behind it, or unrelated.
enum class RtpSeqRelation { kEqual, kAhead, kBehind, kUnrelated };
RtpSeqRelation RtpCompareSequence(uint16_t s, uint16_t e);

class CProReorder : public CProCopyDisabled {
  public:
    // Spans are measured on the clock (null: the real clock).
    explicit CProReorder(IProClock* clock = nullptr)
        : m_clock(clock != nullptr ? clock : ProRealClock()) {}
    void SetClock(IProClock* clock) { m_clock = clock != nullptr ? clock : ProRealClock(); }
    ~CProReorder() override;

    // How many packets may be held while a missing one is awaited; 0 ignored.
    void SetDepth(uint32_t depth);
    // Holds the packet (with a new reference) or drops it; null ignored.
    void PushBack(IRtpPacket* packet);
    // The next packet in order (its reference passes to the caller) or null.
    IRtpPacket* PopFront();
    // Releases every held packet and forgets the expected number.
    void Reset();

    size_t GetHeldCount() const { return m_packets.size(); }

  private:
    void Restart(IRtpPacket* packet, uint16_t sequence, uint64_t now);

    IProClock* m_clock;
    static constexpr uint64_t kNone = ~uint64_t(0);
    uint32_t m_depth = 5;
    uint32_t m_gapWaitSeconds = 1;
    uint32_t m_resetSeconds = 10;
    uint64_t m_expected = kNone;
    uint64_t m_lastPushTime = 0;
    std::map<uint64_t, IRtpPacket*> m_packets;
};
