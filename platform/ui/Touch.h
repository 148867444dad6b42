// Touch: one finger on the screen, from touch-down to lift-off. The window
// creates touches from the shell's or the test driver's input and hands them
// to the hit view, its gesture recognizers and scroll views. Main thread only.
#pragma once

#include <memory>

#include "platform/render/Geometry.h"

namespace platform {

class View;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int id = 0;  // stable while the finger is down
    TouchPhase phase = TouchPhase::Began;
    Point location;          // in window coordinates
    Point previousLocation;  // window coordinates at the previous event
    Point startLocation;     // window coordinates at touch-down
    double timestamp = 0;    // seconds on the run loop's clock
    double startTimestamp = 0;
    int tapCount = 1;
    std::weak_ptr<View> view;  // the view the touch was delivered to

    // The touch's position in the coordinates of v (window coordinates for null).
    Point locationInView(const View* v) const;
    Point previousLocationInView(const View* v) const;
};

}  // namespace platform
