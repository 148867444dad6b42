/*
 * Draws a centred box with an optional spinner and two texts, and takes it from show() through
 * hide() to done(), which happens once and is final. Immediate, faded and delayed hides all end in
 * done(). The flags hiding_ and finished_ stop repeated hides, and turning_ pairs each start of
 * clock drawing with one end. boxRect() and draw() measure the same texts separately, so their
 * limits and spacing have to change together.
 */
#include "core/ui/ProgressHUD.h"

#include <algorithm>
#include <cmath>

#include "platform/render/GraphicsContext.h"
#include "platform/render/TextMeasure.h"
#include "platform/ui/Animation.h"

using namespace platform;

namespace {
constexpr double kMargin = 20;
constexpr double kPadding = 4;
constexpr double kSpinnerSize = 37;
const Font kLabelFont = Font::boldSystem(16);
const Font kDetailsFont = Font::boldSystem(12);
// With a margin of 20 on each side, a text 250 wide makes a box 290 wide.
constexpr double kMaxTextWidth = 250;
// The box is opaque, so that nothing under it (a button's title, a page's text) can be read
// through it beside its own text. Its grey is what the phone's indicator, black at 80 %,
// shows over a white page.
const Color kBoxColor = Color::white(0.2);
}  // namespace

// The size is the host's bounds at this moment; the view starts transparent so that show() can
// fade it in.
ProgressHUD::ProgressHUD(const View& host) : View(host.bounds()) {
    setAlpha(0);
}

// Covers an indicator destroyed while still turning, whose clock drawing would otherwise never be
// ended.
ProgressHUD::~ProgressHUD() {
    delayedHide_.cancel();
    stopTurning();
}

void ProgressHUD::show(bool animated) {
    hiding_ = false;
    setNeedsDisplay();  // its texts and mode were set since it was added
    // Repeated calls begin clock drawing once, and a finished indicator does not start it again.
    if (mode == Mode::Indeterminate && !turning_ && !finished_) {
        turning_ = true;
        Animation::beginClockDrawing();
    }
    if (animated) {
        View::animate(kFadeDuration, [this] { setAlpha(1); });
    } else {
        setAlpha(1);
    }
}

void ProgressHUD::hide(bool animated) {
    if (hiding_ || finished_) return;
    hiding_ = true;
    // An immediate hide overrides one that is still waiting for its delay.
    delayedHide_.cancel();
    if (!animated) {
        setAlpha(0);
        // Without animation the delegate hears of the end before hide() returns.
        done();
        return;
    }
    // Keep the indicator alive until its fade has run.
    auto self = selfAs<ProgressHUD>();
    View::animate(
        kFadeDuration, [this] { setAlpha(0); }, [self](bool) { self->done(); });
}

void ProgressHUD::hide(bool animated, double afterDelay) {
    auto self = selfAs<ProgressHUD>();
    std::weak_ptr<ProgressHUD> weak = self;
    // The weak capture lets the indicator go before the delay ends; the timer then does nothing. A
    // negative delay counts as 0.
    delayedHide_ = RunLoop::main().schedule(secondsF(std::max(0.0, afterDelay)), [weak, animated] {
        if (auto hud = weak.lock()) hud->hide(animated);
    });
}

void ProgressHUD::stopTurning() {
    // Both done() and the destructor come here, so the flag keeps the end from being counted
    // twice.
    if (!turning_) return;
    turning_ = false;
    Animation::endClockDrawing();
}

void ProgressHUD::done() {
    if (finished_) return;
    finished_ = true;
    stopTurning();
    auto self = selfAs<ProgressHUD>();  // the delegate may drop the last other reference
    // Removed before the delegate is told, so the delegate can already put up another view in its
    // place.
    if (removeFromSuperViewOnHide) removeFromSuperview();
    if (auto d = delegate.lock()) d->hudWasHidden(*this);
}

// Widths take the maximum and heights add up, with padding only between parts that exist. A
// spinner with a label of 100 x 20 gives 100 x 61, so the box is 140 x 101, or 140 x 140 when
// square.
Rect ProgressHUD::boxRect() const {
    double w = 0, h = 0;
    if (mode == Mode::Indeterminate) {
        w = kSpinnerSize;
        h = kSpinnerSize;
    }
    if (!labelText.empty()) {
        Size s = TextMeasure::size(labelText, kLabelFont, {kMaxTextWidth, kUnbounded},
                                   LineBreakMode::TruncateTail, 1);
        w = std::max(w, s.width);
        h += (h > 0 ? kPadding : 0) + s.height;
    }
    if (!detailsLabelText.empty()) {
        Size s = TextMeasure::size(detailsLabelText, kDetailsFont, {kMaxTextWidth, kUnbounded});
        w = std::max(w, s.width);
        h += (h > 0 ? kPadding : 0) + s.height;
    }
    w += 2 * kMargin;
    h += 2 * kMargin;
    if (square) w = h = std::max(w, h);
    Rect b = bounds();
    return {b.midX() - w / 2, b.midY() - h / 2, w, h};
}

void ProgressHUD::draw(GraphicsContext& g, const Rect&) {
    Rect box = boxRect();
    g.save();
    g.setFillColor(kBoxColor);
    g.beginPath();
    g.addRoundedRect(box, 10);
    g.fillPath();
    double y = box.y() + kMargin;
    double contentH = box.height() - 2 * kMargin;
    double used = 0;
    Size label = labelText.empty()
                     ? Size()
                     : TextMeasure::size(labelText, kLabelFont, {kMaxTextWidth, kUnbounded},
                                         LineBreakMode::TruncateTail, 1);
    Size details = detailsLabelText.empty() ? Size()
                                            : TextMeasure::size(detailsLabelText, kDetailsFont,
                                                                {kMaxTextWidth, kUnbounded});
    if (mode == Mode::Indeterminate) used += kSpinnerSize;
    if (label.height > 0) used += (used > 0 ? kPadding : 0) + label.height;
    if (details.height > 0) used += (used > 0 ? kPadding : 0) + details.height;
    // Centres the content in any spare height. In the square example above, 100 is available and
    // 61 used, so it moves down by 19.5; a box that is not square has no spare height.
    y += (contentH - used) / 2;
    if (mode == Mode::Indeterminate) {
        // Twelve spokes, brighter towards the leading one, which turns once a second.
        Point c{box.midX(), y + kSpinnerSize / 2};
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      RunLoop::main().clock().now().time_since_epoch())
                      .count();
        // Twelve steps of 83 ms make a turn of 996 ms; at 1000 ms the count is 12, which wraps to
        // spoke 0.
        int lead = int((ms / 83) % 12);
        g.setLineWidth(3);
        g.setLineCap(LineCap::Round);
        for (int i = 0; i < 12; ++i) {
            double a = i * M_PI / 6;
            // Adding 12 keeps the remainder from going negative: lead 2 and spoke 11 give age 3.
            // Opacity falls from 1 at age 0 to 0.25 at age 11.
            int age = (lead - i + 12) % 12;
            g.setStrokeColor(Color(1, 1, 1, 1.0 - 0.75 * age / 11.0));
            // With the round cap of 1.5 a spoke reaches 17.5 from the centre, inside the 18.5 that
            // half the spinner allows.
            g.strokeLine({c.x + 9 * std::cos(a), c.y + 9 * std::sin(a)},
                         {c.x + 16 * std::cos(a), c.y + 16 * std::sin(a)});
        }
        y += kSpinnerSize + kPadding;
    }
    if (label.height > 0) {
        g.drawText(labelText, Rect(box.x() + kMargin, y, box.width() - 2 * kMargin, label.height),
                   kLabelFont, Color::white(), TextAlignment::Center, LineBreakMode::TruncateTail,
                   1);
        // Moves on by the same padding boxRect() counted, so the details end at the lower margin.
        y += label.height + kPadding;
    }
    if (details.height > 0) {
        g.drawText(detailsLabelText,
                   Rect(box.x() + kMargin, y, box.width() - 2 * kMargin, details.height),
                   kDetailsFont, Color::white(), TextAlignment::Center);
    }
    // Undoes the colours, line width and cap set since save().
    g.restore();
}
