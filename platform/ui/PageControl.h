// PageControl: the row of dots under a paged view; a tap left or right of
// the current dot moves one page and sends ControlEventValueChanged.
// Main thread only.
#pragma once

#include "platform/ui/Control.h"

namespace platform {

class PageControl : public Control {
  public:
    using Control::Control;

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int n);
    int currentPage() const { return current_; }
    void setCurrentPage(int p);
    bool hidesForSinglePage = false;
    Color pageIndicatorTintColor = Color::white(1, 0.4);
    Color currentPageIndicatorTintColor = Color::white();
    Size sizeForNumberOfPages(int n) const { return {n * 16.0, 37}; }

    void touchesEnded(const TouchList& touches) override;
    void draw(GraphicsContext& g, const Rect& rect) override;
    const char* className() const override { return "PageControl"; }

  private:
    int pages_ = 0;
    int current_ = 0;
};

}  // namespace platform
