/*
 * Sample-by-sample mix and gain done in place: each result is computed in a wider type and clamped
 * before it is narrowed back to 16 bits.
 */
#include "liveaudio/client/PcmUtil.h"

void MixPcm16(int16_t* destination, const int16_t* source, uint32_t count) {
    if (destination == nullptr || source == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        int32_t v = int32_t{destination[i]} + int32_t{source[i]};
        v = v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
        destination[i] = static_cast<int16_t>(v);
    }
}

void GainPcm16(int16_t* samples, uint32_t count, float gain) {
    // Written as a negated comparison so that a NaN gain is turned away too; gain < 0 would let it
    // through.
    if (samples == nullptr || !(gain >= 0.0f)) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const float v = gain * static_cast<float>(samples[i]);
        // Comparing before converting keeps the conversion defined for large gains.
        samples[i] = v >= 32767.0f    ? int16_t{32767}
                     : v <= -32768.0f ? int16_t{-32768}
                                      : static_cast<int16_t>(v);
    }
}
