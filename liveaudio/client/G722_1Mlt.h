// The modulated lapped transform of the G.722.1 coder: a sine-windowed MDCT of
// 640 samples (the previous and the current frame) into 320 coefficients,
// computed as a DCT-IV through a 160-point complex FFT. Orthonormal: the inverse
// with overlap-add reconstructs the input exactly (one frame late). Tables are
// built once, on first use; the functions are then pure and thread-safe.
#pragma once

namespace g722_1 {

constexpr int kFrameSize = 320;

// In-place orthonormal DCT-IV of 320 values (its own inverse).
void DctIv(float* data);

// Encoder side: history (320 samples of the previous frame, updated to the
// current one) and the new frame -> 320 coefficients.
void MltForward(float* history, const float* frame, float* coefs);

// Decoder side: 320 coefficients -> 320 samples; oldHalf (160 values) carries
// the overlap to the next frame.
void MltInverse(const float* coefs, float* oldHalf, float* samples);

}  // namespace g722_1
