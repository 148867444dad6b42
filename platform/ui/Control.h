// Control: a view that turns touches into actions (target-action), with the
// normal, highlighted, selected and disabled states. Buttons, switches,
// segmented controls, text fields and the like derive from it.
// Targets are never owned: addTarget() keeps a weak reference and skips a
// target that is gone. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

// Bit set of control events.
enum ControlEvent : unsigned {
    ControlEventTouchDown = 1u << 0,
    ControlEventTouchDownRepeat = 1u << 1,
    ControlEventTouchDragInside = 1u << 2,
    ControlEventTouchDragOutside = 1u << 3,
    ControlEventTouchUpInside = 1u << 6,
    ControlEventTouchUpOutside = 1u << 7,
    ControlEventTouchCancel = 1u << 8,
    ControlEventValueChanged = 1u << 12,
    ControlEventEditingDidBegin = 1u << 16,
    ControlEventEditingChanged = 1u << 17,
    ControlEventEditingDidEnd = 1u << 18,
    ControlEventEditingDidEndOnExit = 1u << 19,
    ControlEventAllTouchEvents = 0x0fffu,
    ControlEventAllEvents = 0xffffffffu,
};

// Bit set of control states; a state value looks up titles, colours and pictures.
enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1u << 0,
    ControlStateDisabled = 1u << 1,
    ControlStateSelected = 1u << 2,
};

class Control : public View {
  public:
    using View::View;
    using Action = std::function<void(Control&)>;

    // target->method(sender) for the events; sender is this control as S*.
    template <class T, class S>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(S*), unsigned events) {
        std::weak_ptr<T> weak = target;
        addAction(
            events,
            [weak, method](Control& c) {
                if (auto t = weak.lock()) ((*t).*method)(dynamic_cast<S*>(&c));
            },
            target.get());
    }
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(), unsigned events) {
        std::weak_ptr<T> weak = target;
        addAction(
            events,
            [weak, method](Control&) {
                if (auto t = weak.lock()) ((*t).*method)();
            },
            target.get());
    }
    // A callback for the events. `owner` identifies it for removeTarget(); a
    // view that owns the control may capture `this` in it.
    void addAction(unsigned events, Action action, const void* owner = nullptr);
    // Removes the actions of an owner (all owners for null) for the events.
    void removeTarget(const void* owner, unsigned events = ControlEventAllEvents);
    // Runs the actions registered for any of the events, in registration order.
    void sendActions(unsigned events);
    bool hasActions(unsigned events) const;

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool e);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool s);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h);
    bool isTracking() const { return tracking_; }
    unsigned state() const;

    void touchesBegan(const TouchList& touches) override;
    void touchesMoved(const TouchList& touches) override;
    void touchesEnded(const TouchList& touches) override;
    void touchesCancelled(const TouchList& touches) override;
    const char* className() const override { return "Control"; }

  protected:
    virtual void stateDidChange() {}
    // Whether a touch at p (bounds coordinates) counts as inside for tracking.
    bool isTouchInside(Point p) const;

  private:
    struct Entry {
        unsigned events;
        Action action;
        const void* owner;
    };
    std::vector<Entry> actions_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
};

}  // namespace platform
