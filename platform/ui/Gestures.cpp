/*
 * Turns touch lists into gesture states. Each handler first runs the GestureRecognizer version,
 * then reads state(), touches() and lastLocation_, and moves the gesture on with setState. Tap and
 * long press also schedule calls on the main run loop; these hold the recognizer weakly, so it
 * must be owned by a shared_ptr for them to have any effect. Pan and swipe compare clock readings
 * inside the touch handlers instead.
 */
#include "platform/ui/Gestures.h"

#include <cmath>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace platform {
namespace {
double dist(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
constexpr double kTapSlop = 10;
constexpr double kTapInterval = 0.35;
}  // namespace

// --- Tap ---

TapGesture::~TapGesture() {
    timeout_.cancel();
}

void TapGesture::touchesBegan(const TouchList& t) {
    GestureRecognizer::touchesBegan(t);
    if (state() != GestureState::Possible) return;
    // A new touch in time stops the failure scheduled by the previous tap.
    timeout_.cancel();
    // The first tap sets the anchor and later taps are measured from it, with a wider limit than a
    // moving finger gets: landing 25 points away passes, 31 fails.
    if (taps_ == 0)
        start_ = lastLocation_;
    else if (dist(start_, lastLocation_) > 3 * kTapSlop)
        setState(GestureState::Failed);
}

void TapGesture::touchesMoved(const TouchList& t) {
    GestureRecognizer::touchesMoved(t);
    if (state() == GestureState::Possible && dist(start_, lastLocation_) > kTapSlop)
        setState(GestureState::Failed);
}

void TapGesture::touchesEnded(const TouchList& t) {
    GestureRecognizer::touchesEnded(t);
    // The state can still read Possible while isWaiting() holds; counting this lift would set
    // Ended a second time.
    if (state() != GestureState::Possible || isWaiting()) return;
    // With several fingers down, one tap is counted, when the last finger lifts.
    if (!touches().empty()) return;
    ++taps_;
    // With two taps required, the first lift makes taps_ 1 and starts the timeout; the second
    // makes it 2 and ends the gesture.
    if (taps_ >= numberOfTapsRequired) {
        setState(GestureState::Ended);
        return;
    }
    // A strong pointer in the closure would keep the recognizer alive until the timeout ran.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timeout_ = RunLoop::main().schedule(secondsF(kTapInterval), [weak] {
        if (auto g = std::static_pointer_cast<TapGesture>(weak.lock())) {
            if (g->state() == GestureState::Possible && !g->isWaiting())
                g->setState(GestureState::Failed);
        }
    });
}

void TapGesture::touchesCancelled(const TouchList& t) {
    timeout_.cancel();
    GestureRecognizer::touchesCancelled(t);
}

void TapGesture::reset() {
    GestureRecognizer::reset();
    timeout_.cancel();
    // A leftover count would make the next single tap complete a double tap.
    taps_ = 0;
}

// --- Long press ---

LongPressGesture::~LongPressGesture() {
    timer_.cancel();
}

void LongPressGesture::touchesBegan(const TouchList& t) {
    GestureRecognizer::touchesBegan(t);
    if (state() != GestureState::Possible) return;
    start_ = lastLocation_;
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    // Another finger landing before Began restarts both the anchor and the clock: with the default
    // 0.5 s, one landing at 0.3 s puts Began at 0.8 s.
    timer_.cancel();
    timer_ = RunLoop::main().schedule(secondsF(minimumPressDuration), [weak] {
        if (auto g = weak.lock()) {
            // The state is checked when the timer fires, as the press may have failed or lost its
            // fingers since it was scheduled.
            if (g->state() == GestureState::Possible && g->numberOfTouches() > 0)
                static_cast<LongPressGesture*>(g.get())->setState(GestureState::Began);
        }
    });
}

void LongPressGesture::touchesMoved(const TouchList& t) {
    GestureRecognizer::touchesMoved(t);
    // Distance matters only before Began; afterwards a move of any length reports Changed.
    if (state() == GestureState::Possible) {
        if (dist(start_, lastLocation_) > allowableMovement) {
            timer_.cancel();
            setState(GestureState::Failed);
        }
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void LongPressGesture::touchesEnded(const TouchList& t) {
    GestureRecognizer::touchesEnded(t);
    if (!touches().empty()) return;
    timer_.cancel();
    // Lifting before the timer fired is a failure, unless the recognizer is waiting.
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible && !isWaiting())
        setState(GestureState::Failed);
}

void LongPressGesture::touchesCancelled(const TouchList& t) {
    timer_.cancel();
    GestureRecognizer::touchesCancelled(t);
}

void LongPressGesture::reset() {
    GestureRecognizer::reset();
    timer_.cancel();
}

// --- Pan ---

static Point scaleIntoView(Point p, const View*) {
    return p;
}

Point PanGesture::translationInView(const View* v) const {
    return scaleIntoView({lastLocation_.x - origin_.x, lastLocation_.y - origin_.y}, v);
}
void PanGesture::setTranslation(Point t, const View*) {
    // Shifts the origin so that the translation reads t at the current location. With the finger
    // at x 150, setting zero puts the origin at 150, and a move to 160 then reads 10.
    origin_ = {lastLocation_.x - t.x, lastLocation_.y - t.y};
}
Point PanGesture::velocityInView(const View* v) const {
    return scaleIntoView(velocity_, v);
}

void PanGesture::touchesBegan(const TouchList& t) {
    GestureRecognizer::touchesBegan(t);
    if (state() != GestureState::Possible) return;
    // start_ is kept apart from origin_ so that setTranslation cannot alter the distance needed to
    // begin.
    start_ = origin_ = lastLocation_;
    velocity_ = {};
    lastTime_ = now();
}

void PanGesture::touchesMoved(const TouchList& t) {
    // Must be read before the base call, which updates lastLocation_.
    Point before = lastLocation_;
    GestureRecognizer::touchesMoved(t);
    double tnow = now();
    double dt = tnow - lastTime_;
    // 10 points in 0.02 s give 500 points per second. Two moves at the same clock reading keep the
    // earlier velocity, which avoids dividing by zero.
    if (dt > 0) velocity_ = {(lastLocation_.x - before.x) / dt, (lastLocation_.y - before.y) / dt};
    lastTime_ = tnow;
    if (state() == GestureState::Possible) {
        if (dist(start_, lastLocation_) >= minimumMovement) setState(GestureState::Began);
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void PanGesture::touchesEnded(const TouchList& t) {
    GestureRecognizer::touchesEnded(t);
    if (!touches().empty()) return;
    // velocity_ is left alone at lift-off, so it still holds the speed of the last move when Ended
    // is set.
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void PanGesture::touchesCancelled(const TouchList& t) {
    GestureRecognizer::touchesCancelled(t);
}

void PanGesture::reset() {
    GestureRecognizer::reset();
    velocity_ = {};
}

// --- Swipe ---

void SwipeGesture::touchesBegan(const TouchList& t) {
    GestureRecognizer::touchesBegan(t);
    start_ = lastLocation_;
    startTime_ = now();
}

void SwipeGesture::touchesMoved(const TouchList& t) {
    GestureRecognizer::touchesMoved(t);
    // A slow stroke fails during the move, without waiting for the lift.
    if (state() == GestureState::Possible && now() - startTime_ > 0.5)
        setState(GestureState::Failed);
}

void SwipeGesture::touchesEnded(const TouchList& t) {
    GestureRecognizer::touchesEnded(t);
    if (state() != GestureState::Possible || !touches().empty()) return;
    double dx = lastLocation_.x - start_.x, dy = lastLocation_.y - start_.y;
    unsigned dir = 0;
    // One axis must cover 50 points and more than twice the other. (-100, 5) is a left swipe; (60,
    // 40) matches neither branch, leaving dir at 0, which fails. Positive dy means down.
    if (std::fabs(dx) >= 50 && std::fabs(dx) > 2 * std::fabs(dy))
        dir = dx > 0 ? SwipeDirectionRight : SwipeDirectionLeft;
    else if (std::fabs(dy) >= 50 && std::fabs(dy) > 2 * std::fabs(dx))
        dir = dy > 0 ? SwipeDirectionDown : SwipeDirectionUp;
    // direction is a bit mask, so several directions can be accepted at once. The time is tested
    // again because a finger held still sends no move to fail it.
    if (dir & direction && now() - startTime_ <= 0.5)
        setState(GestureState::Ended);
    else
        setState(GestureState::Failed);
}

}  // namespace platform
