// ScrollView: a view whose content (its subviews, contentSize points large)
// moves under a finger: content offset and insets, paging, bounce past the
// edges, zoom of one content view, and delegate calls for scroll, drag begin
// and end, deceleration end and the end of an animated scroll. Dragging is a
// built-in pan gesture, so touches on subviews (buttons, cells) are cancelled
// once the content starts to move. Offsets follow the finger one to one.
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/View.h"

namespace platform {

class ScrollView;
class PanGesture;
class GestureRecognizerDelegate;
class Timer;

class ScrollViewDelegate {
  public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView&) {}
    virtual void scrollViewWillBeginDragging(ScrollView&) {}
    // May change where the content comes to rest.
    virtual void scrollViewWillEndDragging(ScrollView&, Point velocity, Point& targetOffset) {
        (void)velocity;
        (void)targetOffset;
    }
    virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {
        (void)willDecelerate;
    }
    virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndDecelerating(ScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
    virtual std::shared_ptr<View> viewForZoomingInScrollView(ScrollView&) { return nullptr; }
    virtual void scrollViewDidZoom(ScrollView&) {}
    virtual void scrollViewDidEndZooming(ScrollView&, View*, double scale) { (void)scale; }
};

class ScrollView : public View {
  public:
    ScrollView();
    explicit ScrollView(const Rect& frame);
    ~ScrollView() override;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size s) { contentSize_ = s; }
    Point contentOffset() const { return bounds().origin; }
    // Moves the content; animated: over 0.3 s with scroll calls on the way and
    // scrollViewDidEndScrollingAnimation at the end.
    void setContentOffset(Point p, bool animated = false);
    // Moves the content over `duration` seconds, then runs completion.
    void scrollTo(Point p, double duration, std::function<void()> completion = {});
    // Scrolls the least needed for r (content coordinates) to be visible.
    void scrollRectToVisible(const Rect& r, bool animated);
    EdgeInsets contentInset() const { return inset_; }
    // At rest, an offset outside the new limits is moved inside them.
    void setContentInset(const EdgeInsets& e);
    EdgeInsets scrollIndicatorInsets;

    // Offsets where the content rests: from -inset to content size + inset - bounds.
    Point minimumOffset() const;
    Point maximumOffset() const;
    Point clampedOffset(Point p) const;

    bool scrollEnabled = true;
    bool pagingEnabled = false;
    bool bounces = true;
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;
    bool showsHorizontalScrollIndicator = true;
    bool showsVerticalScrollIndicator = true;
    bool scrollsToTop = true;
    bool directionalLockEnabled = false;
    bool delaysContentTouches = true;

    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    bool isTracking() const { return dragging_; }

    // Zoom of the delegate's viewForZoomingInScrollView.
    double minimumZoomScale = 1;
    double maximumZoomScale = 1;
    double zoomScale() const { return zoom_; }
    void setZoomScale(double s, bool animated = false);

    void setDelegate(std::weak_ptr<ScrollViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return delegate_.lock(); }
    std::shared_ptr<PanGesture> panGestureRecognizer() const { return pan_; }

    void didMoveToWindow() override;
    const char* className() const override { return "ScrollView"; }

  protected:
    // Subclasses (tables) react to every offset change.
    virtual void didChangeOffset() {}
    void notifyScroll();

  private:
    void onPan();
    void startDeceleration(Point target);
    void stopAnimation();

    Size contentSize_;
    EdgeInsets inset_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
    std::shared_ptr<PanGesture> pan_;
    bool panAttached_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    Point dragStartOffset_;
    double zoom_ = 1;
    Size zoomBaseSize_;
    std::shared_ptr<Timer> animTimer_;
    std::shared_ptr<GestureRecognizerDelegate> panDelegate_;
};

}  // namespace platform
