/*
 * Draws a centred row of dots and turns a finished tap into a step of one page, with
 * setCurrentPage keeping the index in range for both setters and taps.
 */
#include "platform/ui/PageControl.h"

#include "platform/render/GraphicsContext.h"
#include "platform/ui/Touch.h"

namespace platform {

void PageControl::setNumberOfPages(int n) {
    pages_ = std::max(0, n);
    // Clamps the current page to the new count: page 4 of 5 becomes page 2 when the count drops to
    // 3.
    setCurrentPage(current_);
}

void PageControl::setCurrentPage(int p) {
    current_ = pages_ == 0 ? 0 : std::clamp(p, 0, pages_ - 1);
    setNeedsDisplay();
}

void PageControl::touchesEnded(const TouchList& touches) {
    // Read before the base class handles the end of the touch, which may reset it.
    bool tracking = isTracking();
    Control::touchesEnded(touches);
    if (!tracking || touches.empty() || pages_ == 0 || !isEnabled()) return;
    Point p = touches[0]->locationInView(this);
    if (!bounds().contains(p)) return;
    int before = current_;
    setCurrentPage(p.x < bounds().width() / 2 ? current_ - 1 : current_ + 1);
    // A tap past the first or last page is clamped back to the same index and sends nothing.
    if (current_ != before) sendActions(ControlEventValueChanged);
}

void PageControl::draw(GraphicsContext& g, const Rect&) {
    if (pages_ == 0 || (hidesForSinglePage && pages_ == 1)) return;
    Rect b = bounds();
    // Dots are 7 wide and 16 apart, and the last has no 9-point gap after it: 3 pages take 39.
    double total = pages_ * 16.0 - 9;
    double x = (b.width() - total) / 2;
    for (int i = 0; i < pages_; ++i) {
        g.setFillColor(i == current_ ? currentPageIndicatorTintColor : pageIndicatorTintColor);
        g.beginPath();
        g.addEllipse({x + i * 16.0, b.height() / 2 - 3.5, 7, 7});
        g.fillPath();
    }
}

}  // namespace platform
