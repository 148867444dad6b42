/*
 * Scrolls by moving the origin of the view's bounds, which is the content offset. A pan goes
 * through onPan, which moves the offset with the finger and on release picks a resting offset;
 * startDeceleration then has scrollTo animate there with a repeating timer. Each change of offset
 * is followed by notifyScroll. A new motion first calls stopAnimation, so a single timer drives
 * the offset, while dragging_, decelerating_ and animTimer_ tell whether the view is at rest.
 */
#include "platform/ui/ScrollView.h"

#include <cmath>

#include "platform/foundation/Timer.h"
#include "platform/ui/Gestures.h"

namespace platform {

namespace {
constexpr double kDecelerationTime = 0.3;
constexpr double kFrameInterval = 1.0 / 60;

// Lets the scroll view's own pan start only when it can move.
class ScrollPanDelegate : public GestureRecognizerDelegate {
  public:
    explicit ScrollPanDelegate(ScrollView* sv) : sv_(sv) {}
    bool gestureRecognizerShouldBegin(GestureRecognizer& g) override {
        if (!sv_->scrollEnabled) return false;
        // The cast holds because this delegate is set only on the scroll view's own pan.
        Point t = static_cast<PanGesture&>(g).translationInView(sv_);
        // The larger movement picks the axis: (3, -10) is vertical, and a tie counts as vertical
        // too.
        bool horizontal = std::fabs(t.x) > std::fabs(t.y);
        return horizontal ? sv_->canScrollHorizontally() : sv_->canScrollVertically();
    }
    ScrollView* sv_;
};
}  // namespace

ScrollView::ScrollView() : ScrollView(Rect{}) {}

ScrollView::ScrollView(const Rect& frame) : View(frame) {
    setClipsToBounds(true);
    pan_ = std::make_shared<PanGesture>();
    // A plain pointer, because shared_from_this cannot be used in a constructor and a strong one
    // would make the view own itself through pan_.
    ScrollView* self = this;
    pan_->addAction([self](GestureRecognizer&) { self->onPan(); });
}

ScrollView::~ScrollView() {
    // The timer's callback holds a plain pointer to this view, so it must not fire after this.
    if (animTimer_) animTimer_->invalidate();
}

void ScrollView::didMoveToWindow() {
    // Attached once, on first entering a window; leaving and coming back does not add the gesture
    // again.
    if (!panAttached_ && window()) {
        panAttached_ = true;
        auto d = std::make_shared<ScrollPanDelegate>(this);
        pan_->setDelegate(d);
        panDelegate_ = d;
        addGestureRecognizer(pan_);
    }
}

Point ScrollView::minimumOffset() const {
    return {-inset_.left, -inset_.top};
}

Point ScrollView::maximumOffset() const {
    Rect b = bounds();
    Point mn = minimumOffset();
    // Never below the minimum, which std::clamp requires. With a top inset of 64 and a height of
    // 400, content 1000 high scrolls from -64 to 600, while content 200 high rests at -64 only.
    return {std::max(mn.x, contentSize_.width + inset_.right - b.width()),
            std::max(mn.y, contentSize_.height + inset_.bottom - b.height())};
}

Point ScrollView::clampedOffset(Point p) const {
    Point mn = minimumOffset(), mx = maximumOffset();
    return {std::clamp(p.x, mn.x, mx.x), std::clamp(p.y, mn.y, mx.y)};
}

bool ScrollView::canScrollHorizontally() const {
    return alwaysBounceHorizontal ||
           contentSize_.width + inset_.left + inset_.right > bounds().width();
}
bool ScrollView::canScrollVertically() const {
    return alwaysBounceVertical ||
           contentSize_.height + inset_.top + inset_.bottom > bounds().height();
}

void ScrollView::notifyScroll() {
    didChangeOffset();
    if (auto d = delegate_.lock()) d->scrollViewDidScroll(*this);
}

// The offset is taken as given, without clamping; callers that need the limits clamp it first. An
// unanimated call to the current offset notifies nobody.
void ScrollView::setContentOffset(Point p, bool animated) {
    stopAnimation();
    if (animated) {
        std::weak_ptr<ScrollView> weak = selfAs<ScrollView>();
        scrollTo(p, kDecelerationTime, [weak] {
            if (auto s = weak.lock())
                if (auto d = s->delegate_.lock()) d->scrollViewDidEndScrollingAnimation(*s);
        });
        return;
    }
    if (p == contentOffset()) return;
    setBounds({p, bounds().size});
    notifyScroll();
}

void ScrollView::stopAnimation() {
    if (animTimer_) animTimer_->invalidate();
    animTimer_.reset();
}

void ScrollView::scrollTo(Point target, double duration, std::function<void()> completion) {
    stopAnimation();
    Point from = contentOffset();
    if (duration <= 0 || from == target) {
        if (from != target) {
            setBounds({target, bounds().size});
            notifyScroll();
        }
        // The completion still comes on the run loop, as after an animation.
        if (completion) {
            std::weak_ptr<ScrollView> weak = selfAs<ScrollView>();
            RunLoop::main().post([weak, completion] {
                // The completion is dropped if the view is gone by then.
                if (weak.lock()) completion();
            });
        }
        return;
    }
    double start = GestureRecognizer::now();
    ScrollView* self = this;
    animTimer_ = Timer::scheduledTimer(
        secondsF(kFrameInterval), true,
        [self, from, target, start, duration, completion](Timer& t) {
            // Progress comes from the clock, not from counting ticks, so late ticks do not
            // lengthen the motion.
            double p = std::min(1.0, (GestureRecognizer::now() - start) / duration);
            // Eases out: halfway in time (p = 0.5) gives e = 0.75, so a move from 0 to 100 is
            // already at 75.
            double e = 1 - (1 - p) * (1 - p);
            Point cur{from.x + (target.x - from.x) * e, from.y + (target.y - from.y) * e};
            // Keeps the view alive to the end of this tick, as a delegate may drop the last other
            // reference to it.
            auto keep = self->selfAs<ScrollView>();
            self->setBounds({cur, self->bounds().size});
            self->notifyScroll();
            if (p >= 1) {
                t.invalidate();
                // notifyScroll may have started another motion, whose timer must stay. Clearing
                // comes before the completion, so the view is already free of this timer when the
                // completion runs.
                if (self->animTimer_.get() == &t) self->animTimer_.reset();
                if (completion) completion();
            }
        });
}

void ScrollView::scrollRectToVisible(const Rect& r, bool animated) {
    Rect b = bounds();
    Point o = b.origin;
    // The far edge is fitted first and the near edge second, so the near edge wins when the
    // rectangle is larger than the view. In a 400-high view at offset 0, a rectangle from 500 to
    // 600 gives 200; one from 500 to 1100 gives 700, then 500.
    if (r.maxX() > b.maxX()) o.x = r.maxX() - b.width();
    if (r.x() < o.x) o.x = r.x();
    if (r.maxY() > b.maxY()) o.y = r.maxY() - b.height();
    if (r.y() < o.y) o.y = r.y();
    setContentOffset(clampedOffset(o), animated);
}

void ScrollView::setContentInset(const EdgeInsets& e) {
    inset_ = e;
    // At rest, content left outside the new limits moves back inside.
    if (dragging_ || decelerating_ || animTimer_) return;
    Point c = clampedOffset(contentOffset());
    if (c != contentOffset()) {
        setBounds({c, bounds().size});
        notifyScroll();
    }
}

void ScrollView::onPan() {
    // Delegate calls below may release the view, so it is held until the method returns.
    auto keep = selfAs<ScrollView>();
    auto d = delegate_.lock();
    switch (pan_->state()) {
        case GestureState::Began: {
            stopAnimation();
            // The stopped timer's completion will not run, so the flag is cleared here.
            if (decelerating_) decelerating_ = false;
            dragging_ = true;
            // The translation counts from the start of the pan, so offsets are worked out from
            // this fixed value rather than added up step by step.
            dragStartOffset_ = contentOffset();
            if (d) d->scrollViewWillBeginDragging(*this);
            [[fallthrough]];
        }
        case GestureState::Changed: {
            Point t = pan_->translationInView(this);
            Point o = dragStartOffset_;
            // Content follows the finger, so the offset moves against it: a drag of 30 to the
            // right lowers x by 30.
            if (canScrollHorizontally()) o.x -= t.x;
            if (canScrollVertically()) o.y -= t.y;
            if (!bounces) o = clampedOffset(o);
            if (o != contentOffset()) {
                setBounds({o, bounds().size});
                notifyScroll();
            }
            break;
        }
        case GestureState::Ended:
        case GestureState::Cancelled: {
            dragging_ = false;
            Point v = pan_->velocityInView(this);
            // The velocity does not enter here. Without paging, a release inside the limits stays
            // put and one beyond them returns to the edge.
            Point target = clampedOffset(contentOffset());
            if (pagingEnabled) {
                Rect b = bounds();
                // Turns the page once the drag passes 15% of it. With 320-wide pages and a start
                // at 0, off = 60 gives ceil(0.1875 - 0.15) = 1, so 320; off = 40 gives ceil(0.125
                // - 0.15) = 0, so it goes back. Dragging the other way mirrors this with floor.
                auto page = [&](double off, double size, double start) {
                    if (size <= 0) return off;
                    double moved = off - start;
                    double idx =
                        moved >= 0 ? std::ceil(off / size - 0.15) : std::floor(off / size + 0.15);
                    return idx * size;
                };
                target.x = page(contentOffset().x, b.width(), dragStartOffset_.x);
                target.y = page(contentOffset().y, b.height(), dragStartOffset_.y);
                // Clamped again, since rounding can name a page past the last one.
                target = clampedOffset(target);
            }
            if (d) d->scrollViewWillEndDragging(*this, {-v.x, -v.y}, target);
            bool decelerate = target != contentOffset();
            if (d) d->scrollViewDidEndDragging(*this, decelerate);
            if (!decelerate) break;
            // The delegate may have changed the insets (a refresh header).
            Point again = clampedOffset(contentOffset());
            // Not done with paging, where the target is a page edge and differs from the current
            // offset on purpose.
            if (!pagingEnabled && again != target) target = again;
            startDeceleration(target);
            break;
        }
        default:
            break;
    }
}

void ScrollView::startDeceleration(Point target) {
    decelerating_ = true;
    if (auto d = delegate_.lock()) d->scrollViewWillBeginDecelerating(*this);
    std::weak_ptr<ScrollView> weak = selfAs<ScrollView>();
    scrollTo(target, kDecelerationTime, [weak] {
        auto s = weak.lock();
        // A drag that began meanwhile has cleared the flag, so no end is reported for the
        // interrupted motion.
        if (!s || !s->decelerating_) return;
        s->decelerating_ = false;
        if (auto d = s->delegate_.lock()) d->scrollViewDidEndDecelerating(*s);
    });
}

void ScrollView::setZoomScale(double s, bool) {
    // The inner max keeps the range valid when the maximum is set below the minimum.
    s = std::clamp(s, minimumZoomScale, std::max(minimumZoomScale, maximumZoomScale));
    auto d = delegate_.lock();
    auto zv = d ? d->viewForZoomingInScrollView(*this) : nullptr;
    // With no view to zoom, the scale is only stored and the delegate is not told.
    if (!zv) {
        zoom_ = s;
        return;
    }
    // Sizes are computed from the size at scale 1, so zooms do not multiply: from 320 x 200, scale
    // 2 gives 640 x 400 and a later 3 gives 960 x 600.
    if (zoom_ == 1 || zoomBaseSize_.isEmpty()) zoomBaseSize_ = zv->frame().size;
    zoom_ = s;
    Size ns{zoomBaseSize_.width * s, zoomBaseSize_.height * s};
    zv->setFrame({zv->frame().origin, ns});
    contentSize_ = ns;
    d->scrollViewDidZoom(*this);
    d->scrollViewDidEndZooming(*this, zv.get(), s);
}

}  // namespace platform
