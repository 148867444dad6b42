#include "platform/shell/Shell.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "platform/foundation/Allocator.h"
#include "platform/foundation/DataDirLock.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/PaymentSheet.h"
#include "platform/shell/DesktopWindow.h"
#include "platform/shell/ScreenRecorder.h"
#include "platform/shell/ScriptRunner.h"
#include "platform/shell/TextEntry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {

void setCurrentShellOptions(const ShellOptions& o);  // CommandLine.cpp

namespace {
volatile std::sig_atomic_t gSignalled = 0;

// The app's log file, <data>/Library/Logs/app.log; the previous run's is kept beside it as
// app.old.log, so the two stay as large as two runs.
bool openLogFile() {
    const std::string dir = Paths::join(Paths::library(), "Logs");
    const std::string path = Paths::join(dir, "app.log");
    std::error_code ec;
    if (Files::createDirectories(dir))
        std::filesystem::rename(path, Paths::join(dir, "app.old.log"), ec);
    if (Log::setFile(path)) return true;
    warn("cannot write the log file " + path);
    return false;
}
extern "C" void onSignal(int) {
    gSignalled = 1;
}
// The desktop window is pumped every frame while it paints; after a frame with nothing to
// paint, less often (each pump wakes the process: idle, they would cost more than the app).
constexpr auto kFrameInterval = std::chrono::milliseconds(16);
constexpr auto kIdleFrameInterval = std::chrono::milliseconds(50);
}  // namespace

struct Shell::Impl {
    ShellOptions options;
    DelegateFactory factory;
    std::shared_ptr<DataDirLock> dataLock;  // held while the shell lives
    std::unique_ptr<DesktopWindow> desktop;
    std::unique_ptr<ScreenRecorder> recorder;
    std::unique_ptr<ScriptRunner> script;
    ScheduledCall frame;
    ScheduledCall layoutPump;
    uint64_t laidOutAt = 0;
    ScheduledCall signalPoll;
    bool quit = false;
    int exitCode = 0;
    bool started = false;
    bool logOpen = false;

    void pumpFrame() {
        if (quit || !desktop) return;
        const int painted = desktop->paintCount();
        desktop->pump();
        if (quit) return;
        Duration next = desktop->paintCount() != painted ? kFrameInterval : kIdleFrameInterval;
        // Quiet: a frame that finds nothing new must not count as news for the next one.
        frame = RunLoop::main().scheduleQuiet(next, [this] { pumpFrame(); });
    }
    // Headless, nothing paints, and painting is what lays a window's views out: the key
    // window is laid out as often as the desktop window would paint it, so lists load their
    // first pages and pages follow their data as they do on screen, shots or none.
    void pumpLayout() {
        if (quit) return;
        RunLoop& loop = RunLoop::main();
        const uint64_t activity = loop.activityCount();
        const bool changed = activity != laidOutAt;
        if (changed) {
            laidOutAt = activity;
            if (auto w = Window::keyWindow()) w->layoutIfNeeded();
        }
        layoutPump = loop.scheduleQuiet(changed ? kFrameInterval : kIdleFrameInterval,
                                        [this] { pumpLayout(); });
    }
    void pollSignals() {
        if (gSignalled) {
            gSignalled = 0;
            log("stopping on a signal");
            stop(0);
            return;
        }
        signalPoll = RunLoop::main().scheduleQuiet(milliseconds(100), [this] { pollSignals(); });
    }
    void stop(int code) {
        if (quit) return;
        quit = true;
        exitCode = code;
        frame.cancel();
        layoutPump.cancel();
        signalPoll.cancel();
        if (recorder) recorder->stop();
        Application::shared().terminate();
        RunLoop::main().stop();
    }
};

Shell::Shell(ShellOptions options, DelegateFactory factory) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->factory = std::move(factory);
}

Shell::~Shell() {
    if (impl_->logOpen) (void)Log::setFile("");
    if (!impl_->options.payAnswer.empty()) PaymentSheet::setAnswer(PaymentSheet::Answer::Ask);
    impl_->frame.cancel();
    impl_->layoutPump.cancel();
    impl_->signalPoll.cancel();
    impl_->script.reset();
    impl_->recorder.reset();
    if (impl_->desktop) impl_->desktop->close();
}

Status Shell::start() {
    Impl& d = *impl_;
    const ShellOptions& o = d.options;
    setCurrentShellOptions(o);
    if (!o.dataDir.empty()) Paths::setDataDir(o.dataDir);
    // One app at a time on a data folder: two would share its settings and databases.
    auto lock = DataDirLock::acquire(Paths::dataDir());
    if (!lock) return lock.error();
    d.dataLock = lock.moveValue();
    if (o.verbose) Log::setVerbose(true);
    if (!o.payAnswer.empty())
        PaymentSheet::setAnswer(o.payAnswer == "pay" ? PaymentSheet::Answer::Pay
                                                     : PaymentSheet::Answer::Cancel);
    d.logOpen = openLogFile();
    // The request manager reads an endpoint override from the environment.
    if (!o.endpoint.empty()) ::setenv("FL_ENDPOINT_URL", o.endpoint.c_str(), 1);
    // Headless, the audio kits use their WAV source and sink instead of devices.
    if (o.headless) ::setenv("FL_HEADLESS", "1", 1);
    Screen::main().setSize(o.screen);
    Screen::main().setScale(o.scale);
    // No keyboard is drawn, in the window or headless: inputs take the computer's keys, and
    // a page must not make room for a keyboard that is not there.
    Keyboard::setHeight(0);

    std::vector<ScriptStep> steps;
    if (!o.scriptFile.empty()) {
        auto parsed = loadScript(o.scriptFile);
        if (!parsed) return parsed.error();
        steps = parsed.moveValue();
    }
    if (!o.shotsDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.shotsDir, ec);
        if (!std::filesystem::is_directory(o.shotsDir))
            return Status::Error("cannot make the shots folder " + o.shotsDir);
    }
    if (!o.headless) {
        d.desktop = std::make_unique<DesktopWindow>();
        DesktopWindow::Callbacks cb;
        cb.quit = [this] { quit(0); };
        cb.background = [] { Application::shared().enterBackground(); };
        cb.foreground = [] { Application::shared().enterForeground(); };
        cb.text = [](const std::string& t) { (void)TextEntry::insert(t); };
        cb.key = [](int k) {
            if (k == DesktopWindow::kBackspace) (void)TextEntry::deleteBackward();
            if (k == DesktopWindow::kReturn) (void)TextEntry::pressReturn();
        };
        Status s = d.desktop->open(o.scale, std::move(cb));
        if (!s) {
            d.desktop.reset();
            return s;
        }
    }

    Application& app = Application::shared();
    if (d.factory) app.setDelegate(d.factory());
    app.launch();
    d.started = true;

    d.recorder = std::make_unique<ScreenRecorder>(o.shotsDir, o.scale);
    if (!o.shotsDir.empty()) d.recorder->start();
    const bool scripted = !steps.empty();
    if (scripted) {
        ScriptRunner::Actions a;
        a.shot = [this](const std::string& name) { return impl_->recorder->shot(name); };
        a.background = [] { Application::shared().enterBackground(); };
        a.foreground = [] { Application::shared().enterForeground(); };
        a.type = [](const std::string& t) { return TextEntry::insert(t); };
        a.quit = [this](int code) { quit(code); };
        d.script = std::make_unique<ScriptRunner>(std::move(steps), std::move(a));
        d.script->start();
    }
    if (o.headless && !scripted) {
        log(std::string("headless without a script: the app runs until Ctrl-C") +
            (o.shotsDir.empty() ? "" : "; each screen shown goes to " + o.shotsDir));
    }
    if (d.desktop) {
        d.pumpFrame();
    } else {
        d.laidOutAt = RunLoop::main().activityCount() + 1;  // the first pump lays out
        d.pumpLayout();
    }
    return Status::OK();
}

int Shell::run() {
    Status s = start();
    if (!s) {
        warn(s.message());
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    impl_->pollSignals();
    if (!impl_->quit) RunLoop::main().run();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (impl_->desktop) impl_->desktop->close();
    return impl_->exitCode;
}

void Shell::quit(int exitCode) {
    impl_->stop(exitCode);
}
bool Shell::hasQuit() const {
    return impl_->quit;
}
int Shell::exitCode() const {
    return impl_->exitCode;
}

const std::vector<std::string>& Shell::shotsWritten() const {
    static const std::vector<std::string> none;
    return impl_->recorder ? impl_->recorder->written() : none;
}

std::shared_ptr<Window> Shell::window() const {
    return Window::keyWindow();
}

const DesktopWindow* Shell::desktopWindow() const {
    return impl_->desktop.get();
}

int runApplication(int argc, char** argv, const DelegateFactory& factory) {
    keepFreedMemoryForReuse();
    std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "app";
    auto parsed = parseCommandLine(argc > 0 ? argc - 1 : 0, argc > 0 ? argv + 1 : argv);
    if (!parsed) {
        warn(parsed.error().message());
        warn(commandLineUsage(program));
        return 2;
    }
    if (parsed.value().help) {
        std::fputs(commandLineUsage(program).c_str(), stdout);
        return 0;
    }
    Shell shell(parsed.moveValue(), factory);
    return shell.run();
}

}  // namespace platform
