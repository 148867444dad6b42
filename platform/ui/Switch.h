// Switch: an on/off control (51 x 31 points); a tap flips it and sends
// ControlEventValueChanged. Main thread only.
#pragma once

#include "platform/ui/Control.h"

namespace platform {

class Switch : public Control {
  public:
    Switch();
    explicit Switch(const Rect& frame);

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    Color onTintColor = Color::rgb(76, 217, 100);

    void touchesEnded(const TouchList& touches) override;
    void draw(GraphicsContext& g, const Rect& rect) override;
    std::string displayText() const override { return {}; }
    const char* className() const override { return "Switch"; }

  private:
    bool on_ = false;
};

}  // namespace platform
