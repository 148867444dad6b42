// ScriptRunner: runs the steps of --script in real time on the main loop: each step acts on
// the key window, "wait" lets the loop run for that long, a tap or long press waits up to
// 5 s for its view to appear, a swipe strokes across the middle of the key window in a tenth
// of a second. A step that cannot be done ends the run with a message.
// Internal to the shell. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/render/Geometry.h"
#include "platform/shell/Script.h"

namespace platform {

class ScriptRunner {
  public:
    struct Actions {
        std::function<std::string(const std::string&)> shot;  // path or empty
        std::function<void()> background;
        std::function<void()> foreground;
        std::function<bool(const std::string&)> type;  // false: no text input has the keyboard
        std::function<void(int exitCode)> quit;
    };
    static constexpr double kFindTimeout = 5.0;
    static constexpr double kLongPressHold = 1.0;
    // A swipe: its length (a share of the window's width), its moves and the time between.
    static constexpr double kSwipeShare = 0.6;
    static constexpr int kSwipeMoves = 6;
    static constexpr double kSwipeMoveInterval = 0.016;

    ScriptRunner(std::vector<ScriptStep> steps, Actions actions);
    ~ScriptRunner();
    void start();
    bool finished() const { return index_ >= steps_.size(); }

  private:
    void runNext(double delaySeconds);
    void step();
    bool touchStep(const ScriptStep& s);
    bool swipeStep(const ScriptStep& s);
    // The swipe's move `move` of kSwipeMoves (the last one lifts the finger).
    void swipeMove(int move, Point from, Point to);
    void fail(const ScriptStep& s, const std::string& why);

    std::vector<ScriptStep> steps_;
    Actions actions_;
    size_t index_ = 0;
    double searching_ = 0;  // seconds spent waiting for the current step's view
    ScheduledCall next_;
    bool stopped_ = false;
};

}  // namespace platform
