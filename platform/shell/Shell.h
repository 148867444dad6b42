// Shell: runs the application as a desktop program or headless. The app's main() calls
// runApplication(argc, argv, factory); the shell reads the command line, sets up the sandbox
// and the screen, creates the application delegate, launches it and runs the main loop:
//  - with a window (SDL2): the screen at 2x; mouse presses become touches (click = tap,
//    hold = long press, drag = pan), keys become text input, minimise/restore become
//    background/foreground;
//  - headless (--headless): no window; the views are laid out as the window would lay them
//    out to paint, so the app loads and reacts the same;
//  - --shots DIR: a PNG of every screen the app shows (and of each script "shot");
//  - --script FILE: test-driver verbs, one a line, run in real time while the loop runs.
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/render/Geometry.h"

namespace platform {

class ApplicationDelegate;
class DesktopWindow;
class Window;

struct ShellOptions {
    std::string endpoint;    // --endpoint URL (empty: the build setting)
    std::string videoBase;   // --video-base URL (empty: the build setting, else the endpoint's)
    std::string dataDir;     // --data-dir DIR (empty: the default sandbox)
    bool headless = false;   // --headless
    std::string shotsDir;    // --shots DIR
    std::string scriptFile;  // --script FILE
    Size screen{320, 568};   // --screen WxH (portrait points)
    double scale = 2;        // --scale N (pixels per point)
    bool verbose = false;    // --verbose: the log's ordinary lines on stderr too
    std::string payAnswer;   // --pay-answer pay|cancel: the payment kits answer by themselves
    bool help = false;       // --help
};

// Parses the arguments after the program name. Unknown options and missing values are
// errors with a readable message.
[[nodiscard]] Result<ShellOptions> parseCommandLine(int argc, const char* const* argv);
std::string commandLineUsage(const std::string& program);

// The options the running shell was started with (defaults before).
const ShellOptions& currentShellOptions();

using DelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;

// Parses the command line and runs the app until it quits. Returns the process exit code
// (0, 1 on a failed script step, a data folder in use or a window that cannot open, 2 on a
// bad command line).
int runApplication(int argc, char** argv, const DelegateFactory& factory);

// The same with parsed options; the main loop must be RunLoop::main().
class Shell {
  public:
    Shell(ShellOptions options, DelegateFactory factory);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Applies the options, locks the data folder (DataDirLock, held while the shell lives),
    // opens the window unless headless, launches the application and starts the script and
    // the screen recorder on the main loop. Fails when another process holds the data
    // folder, or the window or the script cannot be opened.
    [[nodiscard]] Status start();
    // start(), then runs the main loop until quit; the exit code.
    int run();
    // Ends run(): terminates the application and stops the loop.
    void quit(int exitCode = 0);
    bool hasQuit() const;
    int exitCode() const;

    // Screens written to --shots so far (file paths).
    const std::vector<std::string>& shotsWritten() const;
    // The window shown (the key window), or null.
    std::shared_ptr<Window> window() const;
    // The desktop window, or null when headless.
    const DesktopWindow* desktopWindow() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
