/*
 * Draws a wheel of twelve fading spokes whose position is computed from the main run loop's clock
 * at each drawing, with no step counter of its own. Starting and stopping switch the view's
 * visibility and tell Animation whether something on screen depends on the clock.
 */
#include "platform/ui/ActivityIndicator.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/render/GraphicsContext.h"
#include "platform/ui/Animation.h"

namespace platform {

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style)
    : ActivityIndicator(Rect{0, 0, style == ActivityIndicatorStyle::WhiteLarge ? 37.0 : 20.0,
                             style == ActivityIndicatorStyle::WhiteLarge ? 37.0 : 20.0},
                        style) {}

ActivityIndicator::ActivityIndicator(const Rect& frame, ActivityIndicatorStyle style)
    : View(frame), style_(style) {
    color = style == ActivityIndicatorStyle::Gray ? Color::gray() : Color::white();
    setUserInteractionEnabled(false);
    setHidden(true);
}

ActivityIndicator::~ActivityIndicator() {
    // Balances the begin call when the wheel is destroyed while still turning.
    if (animating_) Animation::endClockDrawing();
}

void ActivityIndicator::startAnimating() {
    // The guard keeps begin and end paired when startAnimating is called twice in a row.
    if (!animating_) Animation::beginClockDrawing();  // the wheel turns with the clock
    animating_ = true;
    setHidden(false);
    setNeedsDisplay();
}

void ActivityIndicator::stopAnimating() {
    if (animating_) Animation::endClockDrawing();
    animating_ = false;
    if (hidesWhenStopped) setHidden(true);
    setNeedsDisplay();
}

void ActivityIndicator::draw(GraphicsContext& g, const Rect&) {
    Rect b = bounds();
    Point c = b.center();
    double r = std::min(b.width(), b.height()) / 2;
    // Twelve spokes; the bright one turns with the clock while animating.
    double t =
        std::chrono::duration<double>(RunLoop::main().clock().now().time_since_epoch()).count();
    // The lead moves twelve spokes a second, one full turn: at t = 2.5 it is 30 % 12 = 6, the
    // spoke pointing down.
    int lead = animating_ ? int(t * 12) % 12 : 0;
    g.setLineWidth(std::max(1.5, r / 5));
    g.setLineCap(LineCap::Round);
    for (int i = 0; i < 12; ++i) {
        double a = i * M_PI / 6 - M_PI / 2;
        // Steps since the lead passed this spoke: with lead 2, spoke 11 gives (2 - 11 + 12) % 12 =
        // 3. Adding 12 avoids a negative remainder; the greatest age, 11, still leaves 3/14 of the
        // opacity.
        int age = (lead - i + 12) % 12;
        g.setStrokeColor(color.withAlpha(color.a * (1.0 - age / 14.0)));
        g.strokeLine({c.x + std::cos(a) * r * 0.45, c.y + std::sin(a) * r * 0.45},
                     {c.x + std::cos(a) * r * 0.95, c.y + std::sin(a) * r * 0.95});
    }
}

}  // namespace platform
