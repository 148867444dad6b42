// PixelCount: while one is alive on a thread, the drawing that thread does with Cairo adds up
// the device pixels each operation covers: fills, strokes, text, pictures, the copies of kept
// drawings and what drawing into them clears, a surface's clear. Each operation counts the
// whole pixels of its extents within the clip, so a pixel painted twice counts twice. Benches
// print it, so that a change that paints more shows in their output. Nothing is counted while
// none is alive; counting costs each operation a look at its extents. Any thread, counted per
// thread.
#pragma once

#include <cstdint>

namespace platform {

class PixelCount {
  public:
    PixelCount();
    ~PixelCount();
    PixelCount(const PixelCount&) = delete;
    PixelCount& operator=(const PixelCount&) = delete;

    // The pixels counted since this count began.
    uint64_t pixels() const { return pixels_; }

    // The innermost count alive on this thread, or null (the drawing code asks).
    static PixelCount* active();
    void add(uint64_t pixels) { pixels_ += pixels; }

  private:
    uint64_t pixels_ = 0;
    PixelCount* outer_;
};

}  // namespace platform
