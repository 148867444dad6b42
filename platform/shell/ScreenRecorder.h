// ScreenRecorder: writes a PNG of every screen the app shows (--shots DIR). It looks at the
// key window's visible page every 0.1 s of the run loop's clock; when the page (or the one
// presented on top, or the orientation) has changed and stayed for 0.5 s, so transitions
// have ended, it writes DIR/NNN-PageClass.png. Internal to the shell. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace platform {

class ViewController;
class Window;

class ScreenRecorder {
  public:
    explicit ScreenRecorder(std::string dir, double scale);
    ~ScreenRecorder();
    void start();
    void stop();
    // Writes DIR/name.png now (for the script's "shot"); the path, or empty on failure.
    std::string shot(const std::string& name);
    const std::vector<std::string>& written() const { return written_; }

    // The class name of a controller, without namespaces ("RootTabBarController").
    static std::string className(const ViewController& vc);

  private:
    void tick();
    std::string stateKey(Window& w) const;

    std::string dir_;
    double scale_;
    ScheduledCall next_;
    std::string shownKey_;
    std::string pendingKey_;
    MonoTime pendingSince_{};
    int count_ = 0;
    bool running_ = false;
    std::vector<std::string> written_;
};

}  // namespace platform
