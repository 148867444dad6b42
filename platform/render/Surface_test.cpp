#include "platform/render/Surface.h"

#include <gtest/gtest.h>

#include <cstring>

namespace platform {
namespace {

uint32_t at(const Surface& s, int x, int y) {
    uint32_t p;
    std::memcpy(&p, s.data() + y * s.stride() + x * 4, 4);
    return p;
}

TEST(Surface, MovedPixelsLandWholeWhereverTheMoveOverlapsItsSource) {
    constexpr int W = 16, H = 12;
    // Every pixel its own value; the moved rect (from x 3..11, y 2..9) goes by (dx, dy), and
    // what would land outside the surface is left out.
    const int moves[][2] = {{-2, 0}, {3, 0}, {0, 2}, {0, -3}, {5, 4}, {-4, -2}, {9, 0}};
    for (const auto& m : moves) {
        const int dx = m[0], dy = m[1];
        Surface s(W, H, 1.0);
        auto pixel = [](int x, int y) { return 0xff000000u | uint32_t(y * W + x); };
        {
            auto* base = const_cast<uint8_t*>(s.data());
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const uint32_t p = pixel(x, y);
                    std::memcpy(base + y * s.stride() + x * 4, &p, 4);
                }
        }
        s.movePixels(Rect{3, 2, 8, 7}, dx, dy);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int sx = x - dx, sy = y - dy;
                const bool moved = sx >= 3 && sx < 11 && sy >= 2 && sy < 9;
                ASSERT_EQ(at(s, x, y), moved ? pixel(sx, sy) : pixel(x, y))
                    << "move " << dx << "," << dy << " at " << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace platform
