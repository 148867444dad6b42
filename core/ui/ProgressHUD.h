// ProgressHUD: the progress-indicator view of toasts and the loading indicator — a dark,
// opaque rounded box in the middle of its host with a spinner (or text alone), a label and a
// details line. It covers the whole host and takes its touches while shown. show/hide fade
// over kFadeDuration on the run loop's clock; hide after a delay uses the run loop.
// Used by WDAlert. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

class ProgressHUD;

class ProgressHUDDelegate {
  public:
    virtual ~ProgressHUDDelegate() = default;
    // The indicator has finished hiding.
    virtual void hudWasHidden(ProgressHUD& hud) = 0;
};

class ProgressHUD : public platform::View {
  public:
    enum class Mode { Indeterminate, CustomView };
    static constexpr double kFadeDuration = 0.3;

    // An indicator over the host's bounds (not added to it yet).
    explicit ProgressHUD(const platform::View& host);
    ~ProgressHUD() override;

    std::string labelText;
    std::string detailsLabelText;
    bool square = false;
    Mode mode = Mode::Indeterminate;
    // Removes itself from its superview when hidden.
    bool removeFromSuperViewOnHide = false;
    std::weak_ptr<ProgressHUDDelegate> delegate;

    void show(bool animated);
    void hide(bool animated);
    void hide(bool animated, double afterDelay);
    bool isHiding() const { return hiding_; }
    bool isFinished() const { return finished_; }

    // The box in the HUD's bounds.
    platform::Rect boxRect() const;
    void draw(platform::GraphicsContext& g, const platform::Rect& rect) override;
    std::string displayText() const override { return labelText; }
    const char* className() const override { return "ProgressHUD"; }

  private:
    void done();
    void stopTurning();
    bool hiding_ = false;
    bool finished_ = false;
    bool turning_ = false;  // the spinner drawn from the clock, counted with Animation
    platform::ScheduledCall delayedHide_;
};
