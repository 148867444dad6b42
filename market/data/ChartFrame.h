// ChartFrame: the geometry of one chart panel. Maps a bar index to a horizontal position and
// a price or indicator value to a vertical one, in the panel's points (y grows downwards).
// Made by the panel view and shared by reference with the chart's model, which sets the bar
// range and the value range before each redraw. Main thread.
#pragma once

#include <memory>

class ChartFrame {
  public:
    static std::shared_ptr<ChartFrame> make() { return std::make_shared<ChartFrame>(); }

    // Horizontal centre of a bar: x + (index + 0.5 - left) / (right - left) * width.
    [[nodiscard]] float getX(float index) const;
    // y + (1 - (value - bottom) / (top - bottom)) * height.
    [[nodiscard]] float getY(float value) const;
    // Bar position under a horizontal position (no half-bar offset).
    [[nodiscard]] float getDay(float px) const;

    // Nothing is guarded: right == left, top == bottom or width 0 give non-finite values,
    // which every painter skips.
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    float left = 0;
    float right = 0;
    float bottom = 0;
    float top = 0;
};

using ChartFramePtr = std::shared_ptr<ChartFrame>;
