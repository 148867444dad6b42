// Crawler: tries the app the way a curious new user would. From the first screen it tries
// each visible, enabled control once (a tap; a long press where a view takes one; in a text
// input: Latin, Chinese, digits, a backspace and the return key, and in a multi-line input lines
// more, typed key by key and taken back), lets the virtual clock run,
// and goes back to the screen it came from (a pop or a dismissal, else a fresh launch and the
// same actions again), breadth-first, within bounds on screens and actions. It reports, each
// with the actions that lead there: an exception; a control that changed nothing (no page,
// no request, no alert or toast, nothing drawn differently); a loading indicator still shown
// after the time-out; the layout faults of every new screen (LayoutCheck) and of its charts
// (ChartCheck); a page with no way back; and a tap swallowed right after a panel or popup
// closed (CrawlerSwallowedTap.cpp). A crash or a sanitizer report prints the actions that led
// to it before the process ends. Every new screen is written as a PNG. The app's test supplies
// the launch, the settling and what counts as activity. Test code; main thread.
//
//   Crawler c(hooks, options);
//   c.run();
//   for (const auto& f : c.findings()) if (f.allowedBecause.empty()) ADD_FAILURE() << f.describe();
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/render/Geometry.h"
#include "platform/testing/LayoutCheck.h"
#include "platform/testing/ChartProbe.h"

namespace platform {

class UiDriver;
class View;
class Window;

class Crawler {
  public:
    struct Hooks {
        // A fresh start of the application at its first screen, settled; its window.
        std::function<std::shared_ptr<Window>()> launch;
        // Lets what an action started finish: replies, pictures, transitions.
        std::function<void()> settle;
        // A count that grows with what the app sends out (requests, packets, kit calls).
        std::function<size_t()> activity;
        // Waits a little for activity beyond `since` that may still be on its way (packets
        // on a socket); true when it came.
        std::function<bool(size_t since)> awaitActivity;
        // Whether the app's lasting state left the one the crawl started from (a login):
        // screens are then reached again from a fresh launch.
        std::function<bool()> drifted;
    };
    struct Options {
        std::string label = "crawl";  // names the run in reports and PNG files
        std::string shotsDir;         // where new screens go as PNGs (none when empty)
        size_t maxScreens = 60;
        size_t maxActions = 500;
        size_t maxPathLength = 8;
        double loadingTimeout = 30;  // virtual seconds an indicator may spin
        // Taps tried right after an action closed a panel or popup (each costs one action).
        size_t maxCloseProbes = 40;
        // Controls not to touch (a key or a page-qualified key, see Finding::subject):
        // whatever leaves the app or ends the run.
        std::function<bool(const std::string& page, const std::string& subject)> skip;
        // More places to start from besides the first screen (deep pages the bounds would
        // not reach otherwise): from a fresh launch, `go` drives the app there.
        struct Seed {
            std::string name;
            std::function<bool()> go;
        };
        std::vector<Seed> seeds;
        // What reads the charts of the app for the chart check (none: no chart is checked).
        ChartProbes chartProbes;
    };
    struct Finding {
        std::string kind;     // "exception", "dead control", "endless loading", a layout kind,
                              // "no way back", "unreachable", "swallowed tap"
        std::string page;     // the controller class
        std::string subject;  // the control or view
        std::string detail;
        std::string path;            // the actions from the launch
        std::string allowedBecause;  // set by the allow-list
        std::string shot;            // the PNG of the screen last looked at
        std::string describe() const;
    };
    // The reason a finding is allowed (empty: not allowed).
    using AllowList = std::function<std::string(const Finding&)>;

    Crawler(Hooks hooks, Options options);
    ~Crawler();

    void setAllowList(AllowList allow) { allow_ = std::move(allow); }
    void run();

    const std::vector<Finding>& findings() const { return findings_; }
    size_t screensVisited() const { return visited_.size(); }
    size_t actionsTried() const { return actions_; }
    size_t relaunches() const { return relaunches_; }
    // The pages (controller classes) the crawl reached.
    const std::set<std::string>& pages() const { return pages_; }

    // What a user can act on now in the window (for tests of the crawler itself).
    struct Target {
        enum class Kind { Tap, LongPress, Type };
        Kind kind = Kind::Tap;
        std::string key;   // stable over launches: class, label, place
        std::string page;  // the controller class holding it
        std::shared_ptr<View> view;
        Point at;  // where to touch (window points)
    };
    static std::vector<Target> targets(Window& window);
    // The controllers shown, root to top, with the tab and the alerts: equal for the same
    // screen over launches.
    static std::string chainOf(Window& window);

  private:
    struct Step {
        Target::Kind kind;
        std::string key;
        std::string text;  // for reports
    };
    struct Screen {
        std::string key;
        std::string chain;
        std::vector<Step> path;
        long index = 0;    // in the queue
        long parent = -1;  // the screen the last step was taken on
        int seed = -1;     // the start it was reached from (Options::seeds), -1: the launch
    };

    void visit(const Screen& s);
    bool reach(const Screen& s);
    // Brings the screen back: closing what covers it, going back, else a fresh launch.
    bool restore(const Screen& s, int depth = 0);
    bool perform(const Step& step);
    bool act(const Target& t);
    // In a multi-line input being typed in: types lines on, checks that the caret's line
    // shows (into typingFaults_) and takes them back.
    void typeLines(UiDriver& ui);
    void noteNewState(const Screen& from, const Step& step);
    void checkScreen(const Screen& s);
    void report(const std::string& kind, const std::string& page, const std::string& subject,
                const std::string& detail, const std::vector<Step>& path);
    std::string stateKey();
    // The swallowed-tap check (CrawlerSwallowedTap.cpp): the tap targets of a screen and those
    // that acted there; after an action that closed what the screen's parent opened, one tap
    // on a control of the parent.
    struct SeenControl {
        std::string key;
        std::string page;
        Point at;
    };
    struct SeenScreen {
        std::vector<SeenControl> taps;
        std::set<std::string> live;
    };
    void noteControls(const Screen& s, const std::vector<Target>& todo);
    void noteLive(const Screen& s, const std::string& key);
    void checkTapAfterClose(const Screen& s, const Step& closer, const std::vector<Step>& path,
                            const std::set<const void*>& moving);
    // The control that opened a screen, tapped again there (the crawl tries each control once,
    // so a toggle never closes what it opened otherwise), then the check above.
    void closeWithOpener(const Screen& s, const std::set<const void*>& moving);
    bool relaunch();
    void settle();
    Window& window();

    Hooks hooks_;
    Options options_;
    AllowList allow_;
    std::shared_ptr<Window> window_;
    std::vector<Screen> queue_;
    std::set<std::string> visited_;
    std::set<std::string> cutShort_;  // visited, but left before all its controls were tried
    std::set<std::string> seenStates_;
    std::set<std::string> tried_;
    std::set<std::string> pages_;
    std::map<std::string, bool> wayBack_;    // page -> a way back was seen
    std::map<std::string, Screen> chainAt_;  // page -> where it was first seen
    std::set<std::string> reported_;
    std::vector<Finding> findings_;
    size_t actions_ = 0;
    size_t relaunches_ = 0;
    size_t shots_ = 0;
    std::string lastShot_;
    std::string failure_;              // why the last restore failed
    int currentSeed_ = -1;             // the start of the screen being tried
    std::map<long, SeenScreen> seen_;  // by the screen's index in the queue
    size_t closeProbes_ = 0;
    std::vector<LayoutFault> typingFaults_;  // found while the last action typed
};

}  // namespace platform
