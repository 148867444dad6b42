// ViewFinder: finds the views that script verbs act on in the key window — by the text they
// show (exactly, else their accessibility label, else containing it) or by tag — with the UI
// test driver's finders (front-most visible view first), and where to touch them.
// Internal to the shell. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/render/Geometry.h"

namespace platform {

class View;
class Window;

class ViewFinder {
  public:
    // The topmost visible view showing exactly this text (else containing it), or null.
    static std::shared_ptr<View> findByText(Window& window, const std::string& text);
    static std::shared_ptr<View> findByTag(Window& window, int tag);
    // Where to touch a view: the centre of its part inside the window, or nothing when none
    // of it is inside.
    static std::optional<Point> touchPoint(Window& window, const View& view);
};

}  // namespace platform
