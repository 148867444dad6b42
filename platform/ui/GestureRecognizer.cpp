/*
 * Runs the state machine that gesture subclasses drive through setState(). Touch methods keep the
 * set of active touches and their last centroid, while setState() asks the delegate, holds a
 * recognizer back while one it depends on is undecided, and then informs the observer, the actions
 * and the dependents in that order. Dependents react in otherChanged(), which either fails them or
 * repeats the held request. reset() must run between gestures, because only a recognizer in
 * Possible can begin.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace platform {

namespace {
// One observer for all recognizers, created on first use, so setting a new one replaces the old.
std::function<void(GestureRecognizer&)>& recognitionObserver() {
    static std::function<void(GestureRecognizer&)> o;
    return o;
}
}  // namespace

GestureRecognizer::~GestureRecognizer() = default;

std::shared_ptr<View> GestureRecognizer::view() const {
    if (!view_) return nullptr;
    // Gives null when no shared pointer owns the view yet.
    return std::static_pointer_cast<View>(view_->weak_from_this().lock());
}

void GestureRecognizer::setRecognitionObserver(std::function<void(GestureRecognizer&)> o) {
    recognitionObserver() = std::move(o);
}

double GestureRecognizer::now() {
    return std::chrono::duration<double>(RunLoop::main().clock().now().time_since_epoch()).count();
}

void GestureRecognizer::setEnabled(bool e) {
    enabled_ = e;
    // Works although enabled_ is already false, because setState() lets Cancelled and Failed
    // through.
    if (!e && hasRecognized()) setState(GestureState::Cancelled);
}

void GestureRecognizer::requireGestureRecognizerToFail(
    const std::shared_ptr<GestureRecognizer>& other) {
    if (!other) return;
    mustFail_.push_back(other);
    // Both directions are weak, so the pair does not keep each other alive. This recognizer must
    // already be owned by a shared pointer, or the other would have nobody to notify.
    other->dependents_.push_back(weak_from_this());
}

Point GestureRecognizer::locationInView(const View* v) const {
    if (touches_.empty()) {
        // After lift-off the last known location still answers.
        if (!v) return lastLocation_;
        return v->convertPointFrom(lastLocation_, nullptr);
    }
    double x = 0, y = 0;
    for (auto& t : touches_) {
        x += t->location.x;
        y += t->location.y;
    }
    // Touches at (10, 20) and (30, 40) give (20, 30). The list is not empty here, so there is no
    // division by zero.
    Point c{x / double(touches_.size()), y / double(touches_.size())};
    return v ? v->convertPointFrom(c, nullptr) : c;
}

static void addTouches(TouchList& mine, const TouchList& add) {
    // A touch handed over twice is stored once, since a duplicate would pull the centroid towards
    // it.
    for (auto& t : add)
        if (std::find(mine.begin(), mine.end(), t) == mine.end()) mine.push_back(t);
}
static void removeTouches(TouchList& mine, const TouchList& gone) {
    for (auto& t : gone) mine.erase(std::remove(mine.begin(), mine.end(), t), mine.end());
}

void GestureRecognizer::touchesBegan(const TouchList& t) {
    addTouches(touches_, t);
    if (!touches_.empty()) lastLocation_ = locationInView(nullptr);
}
void GestureRecognizer::touchesMoved(const TouchList&) {
    if (!touches_.empty()) lastLocation_ = locationInView(nullptr);
}
void GestureRecognizer::touchesEnded(const TouchList& t) {
    // Taken before the removal, while the lifted fingers still count; afterwards the list may be
    // empty.
    if (!touches_.empty()) lastLocation_ = locationInView(nullptr);
    removeTouches(touches_, t);
}
void GestureRecognizer::touchesCancelled(const TouchList& t) {
    removeTouches(touches_, t);
    if (hasRecognized())
        setState(GestureState::Cancelled);
    else if (state_ == GestureState::Possible)
        setState(GestureState::Failed);
}

void GestureRecognizer::reset() {
    // Assigned directly rather than through setState(), so going back to Possible runs no actions
    // and tells no dependents.
    state_ = GestureState::Possible;
    waiting_ = false;
    touches_.clear();
}

bool GestureRecognizer::isFinished() const {
    return waiting_ || state_ == GestureState::Ended || state_ == GestureState::Cancelled ||
           state_ == GestureState::Failed;
}

void GestureRecognizer::failBecauseOther() {
    // A waiting recognizer is still in Possible, so it fails without having run its actions. One
    // that has begun is cancelled instead, and one that has ended is left alone.
    if (state_ == GestureState::Possible || waiting_) {
        waiting_ = false;
        setState(GestureState::Failed);
    } else if (state_ == GestureState::Began || state_ == GestureState::Changed) {
        setState(GestureState::Cancelled);
    }
}

void GestureRecognizer::setState(GestureState s) {
    if (!enabled_ && s != GestureState::Failed && s != GestureState::Cancelled) return;
    if ((s == GestureState::Began ||
         (s == GestureState::Ended && state_ == GestureState::Possible)) &&
        state_ == GestureState::Possible) {
        // Asked again when a held request is resumed, because otherChanged() comes back through
        // this method.
        if (auto d = delegate_.lock()) {
            if (!d->gestureRecognizerShouldBegin(*this)) s = GestureState::Failed;
        }
        // Wait while a recognizer we depend on may still recognize.
        if (s != GestureState::Failed) {
            for (auto& w : mustFail_) {
                auto o = w.lock();
                if (o && o->state_ != GestureState::Failed && !o->isFinished()) {
                    // The state stays Possible and the wanted one is kept. A single tap that
                    // requires a double tap to fail stops here with Ended pending, until the
                    // double tap is decided.
                    waiting_ = true;
                    pendingState_ = s;
                    return;
                }
                // The requirement has already ended successfully, so this gesture has lost.
                if (o && o->hasRecognized()) {
                    s = GestureState::Failed;
                    break;
                }
            }
        }
    }
    // Worked out before state_ is overwritten, so that a later Changed or the Ended of a
    // continuous gesture does not count as a new recognition.
    bool recognizedNow =
        state_ == GestureState::Possible && (s == GestureState::Began || s == GestureState::Ended);
    state_ = s;
    // An action may drop the last outside reference to this recognizer; this one keeps it alive
    // until the dependents have been told.
    auto keep = shared_from_this();
    if (recognizedNow && recognitionObserver()) recognitionObserver()(*this);
    if (s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended ||
        (s == GestureState::Cancelled)) {
        fire();
    }
    // A copy, because a dependent's actions may add dependents while the loop runs.
    auto deps = dependents_;
    for (auto& w : deps)
        if (auto d = w.lock()) d->otherChanged(*this);
}

void GestureRecognizer::otherChanged(GestureRecognizer& other) {
    if (!waiting_) return;
    if (other.state_ == GestureState::Failed) {
        // Recheck the other requirements.
        for (auto& w : mustFail_) {
            auto o = w.lock();
            // One failure is not enough: any other requirement that has not failed either fails
            // this recognizer, if it has recognized, or keeps it waiting.
            if (o && o.get() != &other && o->state_ != GestureState::Failed) {
                if (o->hasRecognized()) {
                    waiting_ = false;
                    setState(GestureState::Failed);
                }
                return;
            }
        }
        // Cleared first, so the resumed request starts afresh and can be put on hold again by its
        // own checks.
        waiting_ = false;
        setState(pendingState_);
    } else if (other.hasRecognized()) {
        waiting_ = false;
        setState(GestureState::Failed);
    }
}

void GestureRecognizer::fire() {
    // Handlers may add actions while they run; iterating over a copy keeps the loop valid, and the
    // new ones take part from the next call.
    auto copy = actions_;
    for (auto& a : copy) a(*this);
}

}  // namespace platform
