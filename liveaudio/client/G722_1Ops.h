// The fixed-point operations of the G.722.1 coder: 16-bit values, 32-bit
// accumulators, saturation instead of overflow. The coder is bit-exact only
// through these, so every step that the Recommendation does in fixed point goes
// through them. Pure functions, any thread.
#pragma once

#include <cstdint>

namespace g722_1 {

inline int16_t Sat16(int32_t v) {
    return int16_t(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

inline int32_t Sat32(int64_t v) {
    return int32_t(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
}

// acc + 2 * a * b, saturated.
inline int32_t Mac(int32_t acc, int16_t a, int16_t b) {
    return Sat32(int64_t(acc) + 2 * int64_t(a) * b);
}

// The high half of a 32-bit value, rounded: (acc + 0x8000) >> 16, saturated.
inline int16_t Round(int32_t acc) {
    return int16_t(Sat32(int64_t(acc) + 32768) >> 16);
}

// Round(Sat32(t << n)) for 1 <= n <= 15, as the sum of a few MACs comes out when
// only its end can saturate: (t + 2^(15 - n)) >> (16 - n), saturated to 16 bits.
// t must leave room for the rounding term.
template <int n>
inline int16_t RoundShifted(int32_t t) {
    return Sat16((t + (1 << (15 - n))) >> (16 - n));
}

}  // namespace g722_1
