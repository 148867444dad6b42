// CPlayoutPolicy: how the playout buffer (CAudioRendererBuffer) steers its own
// fill. Before each 20 ms read the buffer asks it, with the fill of its ring,
// for the mode of the read and how many bytes to take: stretch (played at
// 102 %) at or below 40 % full, shrink (98 %, a double read) at or above 70 %,
// normal in between, with hysteresis: stretching holds up to 45 %, shrinking
// down to 65 %. Called on the pump thread under the live client's mutex; no
// lock of its own.
#pragma once

#include <cstdint>

// The values are the resampler's modes (CAudioResample::Process).
enum class PlayoutMode : int { kShrink = 0, kNormal = 1, kStretch = 2 };

class CPlayoutPolicy {
  public:
    // Moves to the mode for a ring holding `fill` of `capacity` bytes and
    // returns the bytes of this read: readLength, twice that while shrinking.
    uint32_t NextRead(uint64_t fill, uint64_t capacity, uint32_t readLength);

    PlayoutMode GetMode() const { return m_mode; }

  private:
    PlayoutMode m_mode = PlayoutMode::kNormal;
};
