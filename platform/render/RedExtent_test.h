// Test support of the picture tests (render, ui): how far the red of a drawn test picture
// reaches in a bitmap, to tell that a picture kept its shape when it was scaled or cut.
#pragma once

#include <algorithm>
#include <utility>

#include "platform/render/Color.h"
#include "platform/render/Image.h"

namespace platform::testing {

// The red part's extent in a bitmap: {width, height}, {-1, -1} when there is none.
inline std::pair<int, int> redExtent(const Bitmap& bm) {
    int minX = 1 << 20, maxX = -1, minY = 1 << 20, maxY = -1;
    for (int y = 0; y < bm.height; ++y)
        for (int x = 0; x < bm.width; ++x) {
            const Color c = bm.colorAt(x, y);
            if (!(c.r > 0.7 && c.g < 0.3 && c.b < 0.3)) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    if (maxX < 0) return {-1, -1};
    return {maxX - minX + 1, maxY - minY + 1};
}

}  // namespace platform::testing
