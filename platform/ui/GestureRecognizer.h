// GestureRecognizer: turns the touches of a view (and its subviews) into a
// gesture with phases, as on the phone platform. The window hands every touch
// to the recognizers of the hit view and its ancestors before the view; the
// first recognizer that recognizes wins and (by default) cancels the touch in
// the view. A recognizer can require another to fail first (single tap waits
// for a double tap). Targets are weak. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/render/Geometry.h"
#include "platform/ui/Responder.h"

namespace platform {

class View;
class GestureRecognizer;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

// Optional questions a recognizer asks its delegate.
class GestureRecognizerDelegate {
  public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) {
        return true;
    }
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&,
                                                                GestureRecognizer&) {
        return false;
    }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
  public:
    using Handler = std::function<void(GestureRecognizer&)>;

    GestureRecognizer() = default;
    explicit GestureRecognizer(Handler h) { addAction(std::move(h)); }
    virtual ~GestureRecognizer();

    // target->method(recognizer as G*), target held weakly.
    template <class T, class G>
    void addTarget(const std::shared_ptr<T>& target, void (T::*method)(G*)) {
        std::weak_ptr<T> weak = target;
        addAction([weak, method](GestureRecognizer& g) {
            if (auto t = weak.lock()) ((*t).*method)(dynamic_cast<G*>(&g));
        });
    }
    void addAction(Handler h) { actions_.push_back(std::move(h)); }

    GestureState state() const { return state_; }
    // The view it is attached to (null while that view is still being constructed).
    std::shared_ptr<View> view() const;
    View* viewPtr() const { return view_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);
    bool cancelsTouchesInView() const { return cancelsTouches_; }
    void setCancelsTouchesInView(bool c) { cancelsTouches_ = c; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
    // This recognizer recognizes only once `other` has failed.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);

    // Centroid of the touches, in v's coordinates (window coordinates for null).
    Point locationInView(const View* v) const;
    size_t numberOfTouches() const { return touches_.size(); }

    // --- Driven by the window ---
    void attachTo(View* v) { view_ = v; }
    virtual void touchesBegan(const TouchList& touches);
    virtual void touchesMoved(const TouchList& touches);
    virtual void touchesEnded(const TouchList& touches);
    virtual void touchesCancelled(const TouchList& touches);
    // Back to Possible once a gesture is over (the window calls it when the
    // last finger lifts).
    virtual void reset();
    // Terminal (Ended, Cancelled, Failed) or waiting on another recognizer.
    bool isFinished() const;
    bool isWaiting() const { return waiting_; }
    // Whether this is a discrete gesture (tap, swipe) rather than a continuous one.
    virtual bool isDiscrete() const { return false; }
    // Whether this recognizer has recognized its gesture (began or ended).
    bool hasRecognized() const {
        return state_ == GestureState::Began || state_ == GestureState::Changed ||
               state_ == GestureState::Ended;
    }
    // Called by the window when another recognizer of the touch won.
    void failBecauseOther();
    // For subclasses: the run loop's time in seconds.
    static double now();
    // The window's hook: told whenever a recognizer begins or recognizes, also
    // from a timer (a long press), so it can cancel the touch in the view.
    static void setRecognitionObserver(std::function<void(GestureRecognizer&)> observer);

  protected:
    // Moves to a state and runs the actions when the state calls for it;
    // Began/Ended of a recognizer that must wait for another wait first.
    void setState(GestureState s);
    const TouchList& touches() const { return touches_; }
    Point lastLocation_;

  private:
    void fire();
    void otherChanged(GestureRecognizer& other);
    GestureState state_ = GestureState::Possible;
    View* view_ = nullptr;  // the owner; cleared when it goes
    std::vector<Handler> actions_;
    bool enabled_ = true;
    bool cancelsTouches_ = true;
    bool waiting_ = false;
    GestureState pendingState_ = GestureState::Possible;
    std::weak_ptr<GestureRecognizerDelegate> delegate_;
    std::vector<std::weak_ptr<GestureRecognizer>> mustFail_;    // we wait on these
    std::vector<std::weak_ptr<GestureRecognizer>> dependents_;  // these wait on us
    TouchList touches_;
};

}  // namespace platform
