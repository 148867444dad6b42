/*
 * Picks the playout mode from the ring's fill and keeps the previous mode between thresholds, so a
 * fill hovering near one does not flip it.
 */
#include "liveaudio/client/PlayoutPolicy.h"

uint32_t CPlayoutPolicy::NextRead(uint64_t fill, uint64_t capacity, uint32_t readLength) {
    uint32_t readSize = readLength;
    if (fill <= capacity * 40 / 100) {
        m_mode = PlayoutMode::kStretch;
    } else if (fill >= capacity * 70 / 100) {
        m_mode = PlayoutMode::kShrink;
        // At 66 % the mode may still be kShrink, but the read is single again.
        readSize = 2 * readLength;
    } else if (m_mode == PlayoutMode::kShrink && fill <= capacity * 65 / 100) {
        m_mode = PlayoutMode::kNormal;
    } else if (m_mode == PlayoutMode::kStretch && fill >= capacity * 45 / 100) {
        m_mode = PlayoutMode::kNormal;
    }
    return readSize;
}
