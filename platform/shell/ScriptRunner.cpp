/*
 * Plays a list of parsed script steps against the key window by feeding it touches and calling the
 * shell's actions. One scheduled call at a time, held in next_, drives the run: step() carries out
 * steps_[index_], and whichever method completes the step advances index_ and schedules the next.
 * Long presses and swipes complete in later callbacks, so their index_ moves only when the finger
 * lifts. A failure or a quit step sets stopped_, after which nothing more is scheduled.
 */
#include "platform/shell/ScriptRunner.h"

#include "platform/foundation/Log.h"
#include "platform/shell/ViewFinder.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {
constexpr double kRetryInterval = 0.1;
constexpr int kScriptTouchId = 900;
}  // namespace

ScriptRunner::ScriptRunner(std::vector<ScriptStep> steps, Actions actions)
    : steps_(std::move(steps)), actions_(std::move(actions)) {}

ScriptRunner::~ScriptRunner() {
    // The scheduled callbacks hold a plain this, so the pending one must not outlive the runner.
    stopped_ = true;
    next_.cancel();
}

void ScriptRunner::start() {
    runNext(0);
}

void ScriptRunner::runNext(double delaySeconds) {
    if (stopped_) return;
    // Even a delay of 0 goes through the loop, so the app can react between steps and a long
    // script does not nest calls.
    next_ = RunLoop::main().schedule(secondsF(delaySeconds), [this] { step(); });
}

// index_ stays on the failed step, so finished() remains false; the exit code is 1.
void ScriptRunner::fail(const ScriptStep& s, const std::string& why) {
    warn("script line " + std::to_string(s.line) + ": " + why);
    stopped_ = true;
    if (actions_.quit) actions_.quit(1);
}

// False means nothing was touched (no window, no matching view or no point to touch), and step()
// tries again later.
bool ScriptRunner::touchStep(const ScriptStep& s) {
    auto w = Window::keyWindow();
    if (!w) return false;
    std::shared_ptr<View> v = s.verb == ScriptStep::Verb::TapTag
                                  ? ViewFinder::findByTag(*w, s.tag)
                                  : ViewFinder::findByText(*w, s.text);
    if (!v) return false;
    auto p = ViewFinder::touchPoint(*w, *v);
    if (!p) return false;
    if (s.verb == ScriptStep::Verb::LongPress) {
        w->touchBegan(kScriptTouchId, *p);
        // Held weakly so that the hold does not keep a closed window alive; the script goes on
        // either way.
        std::weak_ptr<Window> weak = w;
        Point at = *p;
        next_ = RunLoop::main().schedule(secondsF(kLongPressHold), [this, weak, at] {
            if (auto win = weak.lock()) win->touchEnded(kScriptTouchId, at);
            ++index_;
            runNext(0);
        });
        return true;
    }
    w->touchBegan(kScriptTouchId, *p);
    w->touchEnded(kScriptTouchId, *p);
    ++index_;
    runNext(0);
    return true;
}

bool ScriptRunner::swipeStep(const ScriptStep& s) {
    auto w = Window::keyWindow();
    if (!w) return false;
    const Rect b = w->bounds();
    // For a window 320 wide with its left edge at 0, half is 96: "left" strokes from x = 256 to x
    // = 64.
    const double half = b.width() * kSwipeShare / 2;
    const double dx = s.text == "left" ? -half : half;
    const Point mid = b.center();
    const Point from{mid.x - dx, mid.y}, to{mid.x + dx, mid.y};
    w->touchBegan(kScriptTouchId, from);
    swipeMove(1, from, to);
    return true;
}

void ScriptRunner::swipeMove(int move, Point from, Point to) {
    next_ = RunLoop::main().schedule(secondsF(kSwipeMoveInterval), [this, move, from, to] {
        auto w = Window::keyWindow();
        if (!w) {
            // index_ still names the swipe here, as it advances only after the last move.
            fail(steps_[index_], "the window went during the swipe");
            return;
        }
        // t runs from 1/6 to 1, so the sixth move lands exactly on the end point, where the finger
        // lifts.
        const double t = double(move) / kSwipeMoves;
        const Point at{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
        w->touchMoved(kScriptTouchId, at);
        if (move < kSwipeMoves) {
            swipeMove(move + 1, from, to);
            return;
        }
        w->touchEnded(kScriptTouchId, at);
        ++index_;
        runNext(0);
    });
}

void ScriptRunner::step() {
    // Running out of steps calls no action: without a quit step the app keeps running.
    if (stopped_ || index_ >= steps_.size()) return;
    const ScriptStep& s = steps_[index_];
    switch (s.verb) {
        case ScriptStep::Verb::Tap:
        case ScriptStep::Verb::TapTag:
        case ScriptStep::Verb::LongPress:
            if (touchStep(s)) {
                // The next step's view gets the full waiting time again.
                searching_ = 0;
                return;
            }
            if (searching_ >= kFindTimeout) {
                fail(s, s.verb == ScriptStep::Verb::TapTag
                            ? "no view with tag " + std::to_string(s.tag) + " is shown"
                            : "no view shows \"" + s.text + "\"");
                return;
            }
            searching_ += kRetryInterval;
            runNext(kRetryInterval);
            return;
        case ScriptStep::Verb::Swipe:
            // Unlike a tap, a swipe is not retried when there is no window.
            if (!swipeStep(s)) fail(s, "no window to swipe in");
            return;
        case ScriptStep::Verb::Type:
            if (!actions_.type || !actions_.type(s.text)) {
                fail(s, "no text input has the keyboard");
                return;
            }
            break;
        case ScriptStep::Verb::Wait:
            ++index_;
            runNext(s.seconds);
            return;
        case ScriptStep::Verb::Shot:
            if (!actions_.shot || actions_.shot(s.text).empty()) {
                fail(s, "cannot write the shot " + s.text);
                return;
            }
            break;
        case ScriptStep::Verb::Background:
            if (actions_.background) actions_.background();
            break;
        case ScriptStep::Verb::Foreground:
            if (actions_.foreground) actions_.foreground();
            break;
        case ScriptStep::Verb::Quit:
            // Advanced before the action runs, so finished() counts the quit step as done.
            ++index_;
            stopped_ = true;
            if (actions_.quit) actions_.quit(0);
            return;
    }
    ++index_;
    runNext(0);
}

}  // namespace platform
