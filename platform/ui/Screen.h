// Screen: the device's screen size in points (320 x 568 portrait by default,
// a setting of the shell) and its pixel scale. Main thread only.
#pragma once

#include "platform/render/Geometry.h"

namespace platform {

class Screen {
  public:
    static Screen& main();

    // Portrait bounds: origin zero, the configured size.
    Rect bounds() const { return {0, 0, size_.width, size_.height}; }
    Size size() const { return size_; }
    void setSize(Size s) { size_ = s; }
    double scale() const { return scale_; }
    void setScale(double s) { scale_ = s; }
    // The height of the status bar the screens leave free at the top.
    static constexpr double kStatusBarHeight = 20;

  private:
    Size size_{320, 568};
    double scale_ = 2;
};

}  // namespace platform
