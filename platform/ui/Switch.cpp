/*
 * Holds an on/off state, flips it when a tracked touch ends inside, and draws a rounded track with
 * a round knob. A tap sends ControlEventValueChanged, while setOn changes the state without
 * sending an action.
 */
#include "platform/ui/Switch.h"

#include "platform/render/GraphicsContext.h"
#include "platform/ui/Touch.h"

namespace platform {

Switch::Switch() : Switch(Rect{0, 0, 51, 31}) {}
// Takes only the origin from the given frame; the size is fixed.
Switch::Switch(const Rect& frame) : Control(Rect{frame.origin, Size{51, 31}}) {}

void Switch::setOn(bool on, bool) {
    if (on == on_) return;
    on_ = on;
    setNeedsDisplay();
}

void Switch::touchesEnded(const TouchList& touches) {
    // Saved before the base class handles the end of the touch, which may clear it.
    bool tracking = isTracking();
    Control::touchesEnded(touches);
    if (!tracking || touches.empty() || !isEnabled()) return;
    if (!isTouchInside(touches[0]->locationInView(this))) return;
    on_ = !on_;
    setNeedsDisplay();
    sendActions(ControlEventValueChanged);
}

void Switch::draw(GraphicsContext& g, const Rect&) {
    Rect b = bounds();
    double r = b.height() / 2;
    g.setFillColor(on_ ? onTintColor : Color::white(0.9));
    g.beginPath();
    g.addRoundedRect(b, r);
    g.fillPath();
    // When on, the knob's square starts at 51 - 31 = 20, flush with the right end; the inset
    // leaves a 28 point circle.
    double x = on_ ? b.width() - b.height() : 0;
    g.setFillColor(Color::white());
    g.beginPath();
    g.addEllipse(Rect{x, 0, b.height(), b.height()}.inset(1.5, 1.5));
    g.fillPath();
}

}  // namespace platform
