// 16-bit PCM helpers of the live-audio client: saturating mix and gain. The
// send path mixes its second input and applies the capture and mix gains with
// them, under the client's mutex. Pure functions, any thread.
#pragma once

#include <cstdint>

// destination[i] += source[i], saturated to [-32768, 32767]. Null pointers or a
// zero count do nothing.
void MixPcm16(int16_t* destination, const int16_t* source, uint32_t count);

// sample = gain x sample, truncated toward zero and saturated. A negative gain
// does nothing.
void GainPcm16(int16_t* samples, uint32_t count, float gain);
