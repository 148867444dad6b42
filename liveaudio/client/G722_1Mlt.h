// The modulated lapped transform of the G.722.1 coder in the Recommendation's
// fixed point: a sine-windowed fold of two frames (the previous and the current
// one) into 320 values, then a DCT-IV of sum/difference stages, 10-point cores
// and rotations. The encoder side scales the folded frame by a block shift; the
// decoder side undoes it and overlap-adds with the previous frame's half.
// Called by the coder (G722_1Coder.h); pure functions, any thread.
#pragma once

#include <cstdint>

namespace g722_1 {

constexpr int kFrameSize = 320;

// Encoder DCT-IV: 320 values in (changed: used as scratch) -> 320 coefficients.
void DctIvAnalysis(int16_t* in, int16_t* out);

// Decoder DCT-IV: 320 coefficients in (changed: used as scratch) -> 320 values.
void DctIvSynthesis(int16_t* in, int16_t* out);

// Encoder side: history (the previous frame's 320 samples, replaced by the new
// ones) and the new frame -> 320 coefficients. Returns the block shift the
// coefficients carry (-1..9; larger for quieter frames).
int MltForward(int16_t* history, const int16_t* frame, int16_t* coefs);

// Decoder side: 320 coefficients scaled by magShift -> 320 samples; old (160
// values) carries the overlap from frame to frame.
void MltInverse(const int16_t* coefs, int magShift, int16_t* old, int16_t* samples);

}  // namespace g722_1
