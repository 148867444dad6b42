/*
 * Turns touches into control events and runs the actions registered for them. A press starts
 * tracking, and the move, end and cancel handlers do nothing without it. Each handler updates the
 * highlight before it sends its event, so actions see the new state.
 */
#include "platform/ui/Control.h"

#include "platform/ui/Touch.h"

namespace platform {

void Control::addAction(unsigned events, Action action, const void* owner) {
    actions_.push_back({events, std::move(action), owner});
}

// Clears the given event bits from the owner's entries, or from all entries when owner is null. An
// entry registered for two events and removed for one stays with the other; it is erased once no
// bits are left.
void Control::removeTarget(const void* owner, unsigned events) {
    for (auto it = actions_.begin(); it != actions_.end();) {
        if (!owner || it->owner == owner) {
            it->events &= ~events;
            if (it->events == 0) {
                it = actions_.erase(it);
                continue;
            }
        }
        ++it;
    }
}

// Runs over a copy, because an action may add or remove targets; such changes count from the next
// send. The held reference keeps the control alive meanwhile.
void Control::sendActions(unsigned events) {
    auto keep = selfAs<Control>();
    auto copy = actions_;
    for (auto& e : copy)
        if (e.events & events) e.action(*this);
}

bool Control::hasActions(unsigned events) const {
    for (auto& e : actions_)
        if (e.events & events) return true;
    return false;
}

void Control::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    setNeedsDisplay();
    stateDidChange();
}
void Control::setSelected(bool s) {
    if (selected_ == s) return;
    selected_ = s;
    setNeedsDisplay();
    stateDidChange();
}
void Control::setHighlighted(bool h) {
    if (highlighted_ == h) return;
    highlighted_ = h;
    setNeedsDisplay();
    stateDidChange();
}

// The flags combine: a selected control under a finger reports both bits.
unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (highlighted_) s |= ControlStateHighlighted;
    if (!enabled_) s |= ControlStateDisabled;
    if (selected_) s |= ControlStateSelected;
    return s;
}

// Negative insets enlarge the area: bounds of 100 by 40 accept x from -70 to 170 and y from -70 to
// 110.
bool Control::isTouchInside(Point p) const {
    // A finger may wander a little outside and still count as inside.
    return bounds().inset(-70, -70).contains(p);
}

void Control::touchesBegan(const TouchList& touches) {
    // A disabled control leaves the touch to View and does not start tracking.
    if (!enabled_ || touches.empty()) return View::touchesBegan(touches);
    tracking_ = true;
    setHighlighted(true);
    // A repeated tap sends both bits in one call, so an action registered for both runs once.
    sendActions(touches[0]->tapCount > 1 ? (ControlEventTouchDown | ControlEventTouchDownRepeat)
                                         : ControlEventTouchDown);
}

void Control::touchesMoved(const TouchList& touches) {
    if (!tracking_ || touches.empty()) return;
    bool inside = isTouchInside(touches[0]->locationInView(this));
    setHighlighted(inside);
    sendActions(inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside);
}

void Control::touchesEnded(const TouchList& touches) {
    if (!tracking_ || touches.empty()) return;
    tracking_ = false;
    bool inside = isTouchInside(touches[0]->locationInView(this));
    setHighlighted(false);
    sendActions(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
}

void Control::touchesCancelled(const TouchList&) {
    if (!tracking_) return;
    tracking_ = false;
    setHighlighted(false);
    sendActions(ControlEventTouchCancel);
}

}  // namespace platform
