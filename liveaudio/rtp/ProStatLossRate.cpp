/*
 * Compares each sequence number with the one due next and books any gap as lost; the loss rate is
 * lost over expected within the window. PushData classifies, CountLoss books, and Update refreshes
 * the rate and shrinks a full window. m_lostTotal is left out of that shrinking and runs until
 * Reset.
 */
#include "liveaudio/rtp/ProStatLossRate.h"

#include "liveaudio/rtp/ProReorder.h"

void CProStatLossRate::SetTimeSpan(uint64_t seconds) {
    if (seconds != 0) m_spanSeconds = seconds;
}

void CProStatLossRate::CountLoss(uint16_t sequence, float lost) {
    m_next = uint16_t(sequence + 1);
    // The packet that arrived counts as well: with 3 due and 5 arriving, lost is 2 and m_expected
    // grows by 3.
    m_expected += lost + 1;
    m_lostInWindow += lost;
    m_lostTotal += lost;
}

void CProStatLossRate::PushData(uint16_t sequence) {
    uint64_t now = m_clock->GetTickCount();
    if (m_start == 0) {
        m_start = now - m_spanSeconds * 1000 / 2;
        m_lastPushTime = now;
        // The first packet is its own expectation, so it books no loss.
        m_next = sequence;
    }
    if (now - m_lastPushTime <= m_resetSeconds * 1000) {
        switch (RtpCompareSequence(sequence, m_next)) {
            case RtpSeqRelation::kEqual:
                CountLoss(sequence, 0);
                break;
            case RtpSeqRelation::kAhead:
                CountLoss(sequence, float(uint16_t(sequence - m_next)));
                break;
            case RtpSeqRelation::kBehind:
                // Late or repeated: nothing counted, the push time stays.
                Update();
                return;
            case RtpSeqRelation::kUnrelated:
                // The distance of such a jump tells nothing about the number lost, so one is
                // booked and counting goes on from here.
                CountLoss(sequence, 1);
                break;
        }
    } else {
        CountLoss(sequence, 1);
    }
    m_lastPushTime = now;
    Update();
}

void CProStatLossRate::Update() {
    if (m_start == 0) return;
    uint64_t now = m_clock->GetTickCount();
    uint64_t half = m_spanSeconds * 1000 / 2;
    uint64_t elapsed = now > m_start ? now - m_start : 0;
    if (elapsed >= 1000 && m_expected >= 1) m_lossRate = m_lostInWindow / m_expected;
    if (elapsed >= m_spanSeconds * 1000 && elapsed > 0) {
        double perSecond = double(m_expected) * 1000.0 / double(elapsed);
        m_start = now - half;
        // Both sums are scaled to half a span, so their quotient stays the same.
        m_expected = float(perSecond * double(half) / 1000.0);
        m_lostInWindow = float(double(half) * (perSecond * double(m_lossRate)) / 1000.0);
    }
}

void CProStatLossRate::Reset() {
    m_start = 0;
    m_lastPushTime = 0;
    m_next = 0;
    m_expected = 0;
    m_lostInWindow = 0;
    m_lostTotal = 0;
    m_lossRate = 0;
}
