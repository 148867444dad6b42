// Animation: changes of view frames, bounds and alpha drawn over time, as the
// phone platform's block animations. The model values change at once (code
// reading a frame sees the new value); the window draws the in-flight values,
// and the completion runs on the run loop when the duration has passed (so
// tests drive animations with the virtual clock). Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/render/Geometry.h"
#include "platform/ui/View.h"

namespace platform {

class View;

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

struct View::InFlight {
    MonoTime start{};
    Duration duration{};
    AnimationCurve curve = AnimationCurve::EaseInOut;
    bool frame = false;
    Rect fromFrame;
    bool bounds = false;
    Point fromBounds;
    bool alpha = false;
    double fromAlpha = 1;
    // 0..1 of the way at now; 1 when done.
    double progress() const;
    // Drawn at the model values now (the animation's time has passed).
    bool finished() const { return progress() >= 1; }
};

class Animation {
  public:
    struct Options {
        double delay = 0;
        AnimationCurve curve = AnimationCurve::EaseInOut;
    };

    // Runs changes now inside an animation transaction; frame, bounds and
    // alpha changes made inside are drawn moving over duration seconds after
    // delay; completion(finished) runs on the run loop at the end (finished is
    // false when a later animation of the same view replaced it).
    static void animate(double duration, const Options& options,
                        const std::function<void()>& changes,
                        std::function<void(bool)> completion = {});
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool)> completion = {}) {
        animate(duration, Options{}, changes, std::move(completion));
    }
    // Changes made inside are not animated even within an animation.
    static void performWithoutAnimation(const std::function<void()>& changes);

    // Called by View's setters: records the old value when a transaction is open.
    static void willChangeFrame(View& v, const Rect& from);
    static void willChangeBounds(View& v, Point from);
    static void willChangeAlpha(View& v, double from);

    // Number of animations whose completion has not run yet.
    static int runningCount();
    // The views that have an in-flight record (an animation of their frame, bounds or alpha
    // that runs, or that has finished and was not yet painted at rest since), in the order
    // their records were made. A window marks where each of its own is drawn at every paint,
    // rather than painting everything while something moves.
    static const std::vector<View*>& viewsInFlight();

    // Views that draw from the clock rather than from their state (a turning wheel) count
    // themselves here while they turn, stepping at most once every kClockStep: a window
    // repaints by itself while the count is above 0.
    static constexpr Duration kClockStep = std::chrono::milliseconds(1000 / 12);
    static void beginClockDrawing();
    static void endClockDrawing();
    static int clockDrawingCount();

  private:
    friend class View;
    // A view's record was made, or it goes (with the view, or painted at rest).
    static void noteInFlight(View& v);
    static void forgetInFlight(View& v);
};

}  // namespace platform
