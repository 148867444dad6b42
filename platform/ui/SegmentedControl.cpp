/*
 * Keeps a list of titles and one selected index, draws them as equal-width cells and turns a
 * finished tap into a selection. Drawing and hit testing both take their geometry from
 * segmentRect, so they agree on where a segment lies. The selected index is either a valid
 * position or kNoSegment, and edits to the list keep it that way. Only a tap sends
 * ControlEventValueChanged; setting the index from code just redraws.
 */
#include "platform/ui/SegmentedControl.h"

#include "platform/render/GraphicsContext.h"
#include "platform/ui/Touch.h"

namespace platform {

// An empty list still gets the width of one 60 point segment.
SegmentedControl::SegmentedControl(std::vector<std::string> items)
    : SegmentedControl(Rect{0, 0, 60.0 * double(std::max<size_t>(1, items.size())), 29},
                       std::move(items)) {}

SegmentedControl::SegmentedControl(const Rect& frame, std::vector<std::string> items)
    : Control(frame), items_(std::move(items)) {}

std::string SegmentedControl::titleForSegmentAtIndex(int i) const {
    return i >= 0 && size_t(i) < items_.size() ? items_[size_t(i)] : std::string();
}

void SegmentedControl::setTitle(const std::string& title, int segment) {
    if (segment >= 0 && size_t(segment) < items_.size()) items_[size_t(segment)] = title;
    setNeedsDisplay();
}

void SegmentedControl::insertSegmentWithTitle(const std::string& title, int segment) {
    // Out-of-range positions are pulled in: 9 with three items appends, and -2 inserts at the
    // front.
    size_t at = size_t(std::clamp(segment, 0, int(items_.size())));
    items_.insert(items_.begin() + long(at), title);
    // Keeps the same title selected: with index 1 selected, an insert at 0 moves the selection to
    // 2. kNoSegment is below every position and so stays put.
    if (selected_ >= int(at)) ++selected_;
    setNeedsDisplay();
}

void SegmentedControl::removeAllSegments() {
    items_.clear();
    selected_ = kNoSegment;
    setNeedsDisplay();
}

void SegmentedControl::setSelectedSegmentIndex(int i) {
    // An index outside the list clears the selection instead of being clamped.
    selected_ = i >= 0 && size_t(i) < items_.size() ? i : kNoSegment;
    setNeedsDisplay();
}

Rect SegmentedControl::segmentRect(int i) const {
    Rect b = bounds();
    // With no items the whole width is used, which avoids dividing by zero.
    double w = items_.empty() ? b.width() : b.width() / double(items_.size());
    return {w * i, 0, w, b.height()};
}

void SegmentedControl::touchesEnded(const TouchList& touches) {
    // Read before the base call, since ending the touch there may reset the tracking state.
    bool tracking = isTracking();
    Control::touchesEnded(touches);
    if (!tracking || touches.empty() || items_.empty() || !isEnabled()) return;
    Point p = touches[0]->locationInView(this);
    if (!bounds().contains(p)) return;
    // For three segments in 180 points, x = 130 gives 130 / 60, so index 2. The clamp keeps a
    // point on the far edge, 180 / 60 = 3, in the last segment.
    int i = std::clamp(int(p.x / segmentRect(0).width()), 0, int(items_.size()) - 1);
    // A tap on the selected segment sends nothing, but a momentary control reports every tap.
    if (!momentary && i == selected_) return;
    selected_ = i;
    setNeedsDisplay();
    sendActions(ControlEventValueChanged);
    // Cleared only after the actions ran, so handlers can still read which segment was tapped.
    if (momentary) selected_ = kNoSegment;
}

std::string SegmentedControl::displayText() const {
    std::string s;
    for (size_t i = 0; i < items_.size(); ++i) s += (i ? "|" : "") + items_[i];
    return s;
}

void SegmentedControl::draw(GraphicsContext& g, const Rect&) {
    // Half a point of inset keeps the 1 point stroke, centred on its path, within the bounds.
    Rect b = bounds().inset(0.5, 0.5);
    g.setStrokeColor(tintColor);
    g.setLineWidth(1);
    g.beginPath();
    g.addRoundedRect(b, 4);
    g.strokePath();
    for (int i = 0; i < int(items_.size()); ++i) {
        Rect r = segmentRect(i);
        bool sel = i == selected_;
        if (sel) {
            g.save();
            // The clip gives the fill of an end segment the outline's rounded corners; save and
            // restore keep it from affecting later drawing.
            g.clipToRoundedRect(b, 4);
            g.fillRect(r, tintColor);
            g.restore();
        }
        if (i > 0) g.fillRect({r.x(), 0, 1, r.height()}, tintColor);
        double lh = font.lineHeight();
        g.drawText(items_[size_t(i)], Rect{r.x(), (r.height() - lh) / 2, r.width(), lh + 1}, font,
                   sel ? Color::white() : tintColor, TextAlignment::Center,
                   LineBreakMode::TruncateTail, 1);
    }
}

}  // namespace platform
