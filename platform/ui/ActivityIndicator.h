// ActivityIndicator: the spinning wheel of a running operation (white,
// large white or grey); hidden while stopped unless told otherwise.
// Main thread only.
#pragma once

#include "platform/ui/View.h"

namespace platform {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

class ActivityIndicator : public View {
  public:
    explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
    ActivityIndicator(const Rect& frame, ActivityIndicatorStyle style);
    ~ActivityIndicator() override;

    ActivityIndicatorStyle style() const { return style_; }
    void setStyle(ActivityIndicatorStyle s) { style_ = s; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped = true;
    Color color;

    void draw(GraphicsContext& g, const Rect& rect) override;
    const char* className() const override { return "ActivityIndicator"; }

  private:
    ActivityIndicatorStyle style_;
    bool animating_ = false;
};

}  // namespace platform
