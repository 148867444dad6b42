/*
 * Draws view changes over time while the model values change at once. Animation::animate opens a
 * transaction on a stack, and changes made inside it reach the willChange methods, which note in
 * the view's in-flight record where the drawing starts. The presentation methods then work out the
 * drawn value from that record, the main run loop's clock and the current model value. The stack,
 * the counters and the list of views in flight are plain globals without locks, so everything
 * stays on the main thread.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace platform {
namespace {

struct Transaction {
    double duration = 0;
    Animation::Options options;
    MonoTime start{};
    bool suppressed = false;
};

std::vector<Transaction>& stack() {
    static std::vector<Transaction> s;
    return s;
}
int gRunning = 0;
std::vector<View*> gInFlight;  // views with an in-flight record (not owned)
int gClockDrawing = 0;         // views drawing from the clock

// Only the innermost transaction counts: performWithoutAnimation inside animate gives null here,
// and so does a duration of 0, so such changes take effect undrawn.
Transaction* current() {
    auto& s = stack();
    if (s.empty() || s.back().suppressed || s.back().duration <= 0) return nullptr;
    return &s.back();
}

double ease(double t, AnimationCurve c) {
    t = std::clamp(t, 0.0, 1.0);
    switch (c) {
        case AnimationCurve::Linear:
            return t;
        case AnimationCurve::EaseIn:
            return t * t;
        case AnimationCurve::EaseOut:
            return 1 - (1 - t) * (1 - t);
        case AnimationCurve::EaseInOut:
            return t * t * (3 - 2 * t);
    }
    return t;
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// The in-flight record of v for the open transaction (a fresh one when v's
// record belongs to an earlier animation).
View::InFlight* recordFor(View& v, const Transaction& t) {
    auto* f = v.inFlight();
    Duration d = secondsF(t.duration);
    // Start time and duration stand for the transaction's identity, so a frame and an alpha change
    // in one block share a record.
    if (!f || f->start != t.start || f->duration != d) {
        f = &v.makeInFlight();
        f->start = t.start;
        f->duration = d;
        f->curve = t.options.curve;
    }
    return f;
}

}  // namespace

double View::InFlight::progress() const {
    auto now = RunLoop::main().clock().now();
    // Covers the delay too: start lies in the future until it has passed, and the old value stays
    // drawn.
    if (now <= start) return 0;
    if (duration <= Duration::zero()) return 1;
    double p = std::chrono::duration<double>(now - start).count() /
               std::chrono::duration<double>(duration).count();
    return std::min(1.0, p);
}

View::InFlight& View::makeInFlight() {
    // Noted only when there was no record, so replacing one does not list the view twice.
    if (!inFlight_) Animation::noteInFlight(*this);
    inFlight_ = std::make_unique<InFlight>();
    return *inFlight_;
}
void View::clearInFlight() {
    // The list holds raw pointers, so the entry must go before the view does.
    if (inFlight_) Animation::forgetInFlight(*this);
    inFlight_.reset();
}

Rect View::presentationFrame() const {
    auto* f = inFlight_.get();
    if (!f || !f->frame) return frame_;
    double p = f->progress();
    // A finished record may still be there; returning the model value avoids rounding in lerp.
    if (p >= 1) return frame_;
    double t = ease(p, f->curve);
    return {lerp(f->fromFrame.x(), frame_.x(), t), lerp(f->fromFrame.y(), frame_.y(), t),
            lerp(f->fromFrame.width(), frame_.width(), t),
            lerp(f->fromFrame.height(), frame_.height(), t)};
}

double View::presentationAlpha() const {
    auto* f = inFlight_.get();
    if (!f || !f->alpha) return alpha_;
    double p = f->progress();
    if (p >= 1) return alpha_;
    return lerp(f->fromAlpha, alpha_, ease(p, f->curve));
}

void Animation::animate(double duration, const Options& options,
                        const std::function<void()>& changes,
                        std::function<void(bool)> completion) {
    Transaction t;
    t.duration = duration;
    t.options = options;
    t.start = RunLoop::main().clock().now() + secondsF(std::max(0.0, options.delay));
    // The completion is scheduled even when duration is 0 and nothing is drawn moving.
    stack().push_back(t);
    if (changes) changes();
    stack().pop_back();
    ++gRunning;
    double total = std::max(0.0, options.delay) + std::max(0.0, duration);
    RunLoop::main().schedule(secondsF(total), [completion = std::move(completion)] {
        --gRunning;
        if (completion) completion(true);
    });
}

void Animation::performWithoutAnimation(const std::function<void()>& changes) {
    Transaction t;
    t.suppressed = true;
    stack().push_back(t);
    if (changes) changes();
    stack().pop_back();
}

void Animation::willChangeFrame(View& v, const Rect& from) {
    auto* t = current();
    if (!t) return;
    // Read before recordFor, which may replace the record this comes from, and before the model
    // changes. A view halfway on a linear move from x 0 to 100 that is sent to 200 thus starts
    // from 50.
    Rect shown = v.presentationFrame();
    auto* f = recordFor(v, *t);
    if (!f->frame) {
        f->frame = true;
        f->fromFrame = v.inFlight() ? shown : from;
    }
}

void Animation::willChangeBounds(View& v, Point from) {
    auto* t = current();
    if (!t) return;
    auto* f = recordFor(v, *t);
    if (!f->bounds) {
        f->bounds = true;
        f->fromBounds = from;
    }
}

void Animation::willChangeAlpha(View& v, double from) {
    auto* t = current();
    if (!t) return;
    // As for the frame, the alpha drawn now is the start, so a new fade takes over without a jump.
    double shown = v.presentationAlpha();
    auto* f = recordFor(v, *t);
    if (!f->alpha) {
        f->alpha = true;
        f->fromAlpha = shown;
    }
    (void)from;
}

int Animation::runningCount() {
    return gRunning;
}

const std::vector<View*>& Animation::viewsInFlight() {
    return gInFlight;
}

void Animation::noteInFlight(View& v) {
    gInFlight.push_back(&v);
}

void Animation::forgetInFlight(View& v) {
    auto it = std::find(gInFlight.begin(), gInFlight.end(), &v);
    if (it != gInFlight.end()) gInFlight.erase(it);
}

void Animation::beginClockDrawing() {
    ++gClockDrawing;
}

void Animation::endClockDrawing() {
    --gClockDrawing;
}

int Animation::clockDrawingCount() {
    return gClockDrawing;
}

}  // namespace platform
