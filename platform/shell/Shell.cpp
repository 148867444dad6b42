#include "platform/shell/Shell.h"

#include <fcntl.h>
#include <unistd.h>

#include <asio/posix/stream_descriptor.hpp>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/foundation/Allocator.h"
#include "platform/foundation/DataDirLock.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/QuitRequest.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/RunLoopAsio.h"
#include "platform/kits/PaymentSheet.h"
#include "platform/shell/DesktopWindow.h"
#include "platform/shell/ScreenRecorder.h"
#include "platform/shell/ScriptRunner.h"
#include "platform/shell/TextEntry.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {

void setCurrentShellOptions(const ShellOptions& o);  // CommandLine.cpp

namespace {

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
// The desktop window is painted at most once a frame. Each pump wakes the process, so none
// comes by the clock while nothing changes: a turn of the main loop that did work, an event
// of the desktop, or something moving asks for one. Where the desktop gives no connection to
// wait on, its events are looked at every frame after a paint, else less often.
constexpr auto kFrameInterval = std::chrono::milliseconds(16);
constexpr auto kIdleFrameInterval = std::chrono::milliseconds(50);

// The write end of the pipe through which a quit signal wakes the main loop (-1: none).
std::atomic<int> quitSignalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// SIGINT and SIGTERM: noted at once for work that holds the main thread (QuitRequest), and
// handed to the loop through the pipe. Only async-signal-safe calls.
void onQuitSignal(int) {
    const int savedErrno = errno;
    QuitRequest::note();
    const int fd = quitSignalPipe.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char byte = 1;
        (void)!::write(fd, &byte, 1);  // non-blocking: a full pipe has woken the loop already
    }
    errno = savedErrno;
}
}  // namespace

struct Shell::Impl {
    ShellOptions options;
    DelegateFactory factory;
    std::shared_ptr<DataDirLock> dataLock;  // held while the shell lives
    std::unique_ptr<DesktopWindow> desktop;
    std::unique_ptr<ScreenRecorder> recorder;
    std::unique_ptr<ScriptRunner> script;
    ScheduledCall frame;  // the next pump planned by the clock
    MonoTime frameDue = MonoTime::max();
    MonoTime lastPump{};
    uint64_t seenActivity = 0;  // the loop's activity count at the last pump
    bool pumping = false;
    // The desktop's event connection, watched while no pump is planned that reads it.
    std::unique_ptr<asio::posix::stream_descriptor> desktopEvents;
    bool desktopWatched = false;
    bool desktopReadable = false;
    // The read end of the quit signals' pipe, watched on the loop, and the write end.
    std::unique_ptr<asio::posix::stream_descriptor> signalEvents;
    int signalWriteEnd = -1;
    struct sigaction previousInt {};
    struct sigaction previousTerm {};
    // Calls given to the loop hold this weakly: they do nothing once the shell has gone.
    std::shared_ptr<Impl*> self = std::make_shared<Impl*>(this);
    bool quit = false;
    int exitCode = 0;
    bool started = false;
    bool logOpen = false;

    // Pumps the window (its events, and a paint of what changed) and plans what comes next.
    void pumpFrame() {
        if (quit || pumping) return;
        frame.cancel();
        frameDue = MonoTime::max();
        RunLoop& loop = RunLoop::main();
        if (!desktop) {
            layOutHeadless();
            return;
        }
        const int painted = desktop->paintCount();
        // The connection is read only when it has something; it is watched again before it
        // is read, so what comes after the read wakes the loop.
        const bool readable = !desktopEvents || desktopReadable;
        desktopReadable = false;
        watchDesktop();
        // Frames are counted from their starts: a pump slowed down by a busy machine does
        // not put off the next one.
        lastPump = loop.clock().now();
        pumping = true;
        desktop->pump(readable);
        pumping = false;
        if (quit) return;
        seenActivity = loop.activityCount();
        if (!desktopEvents) {
            planFrame(desktop->paintCount() != painted ? kFrameInterval : kIdleFrameInterval);
            return;
        }
        if (desktop->hasQueuedEvents()) {
            planFrame(Duration::zero());  // read off the connection while painting
        } else if (DesktopWindow::animating()) {
            planFrame(kFrameInterval);
        } else if (DesktopWindow::turning()) {
            planFrame(Animation::kClockStep);
        }
    }
    // Headless, nothing paints, and painting is what lays a window's views out: the key window
    // is laid out at the end of each turn that did work, so lists load their first pages and
    // pages follow their data as they do on screen, whether pictures of the screens are
    // written or not.
    void layOutHeadless() {
        RunLoop& loop = RunLoop::main();
        pumping = true;
        if (auto w = Window::keyWindow()) w->layoutIfNeeded();
        pumping = false;
        seenActivity = loop.activityCount();
    }
    // A pump after delay, unless one comes sooner. Quiet: a frame that finds nothing new
    // must not count as news for the next one.
    void planFrame(Duration delay) {
        RunLoop& loop = RunLoop::main();
        const MonoTime due = loop.clock().now() + delay;
        if (frame.isPending() && frameDue <= due) return;
        frame.cancel();
        frameDue = due;
        std::weak_ptr<Impl*> weak = self;
        frame = loop.scheduleQuiet(delay, [weak] {
            if (auto impl = weak.lock()) (*impl)->pumpFrame();
        });
    }
    // At the end of every turn of the main loop: one whose handlers did work may have changed
    // what the window shows, and the desktop may have events: a pump now, or once the frame
    // since the last one has passed.
    void endOfTurn() {
        if (quit) return;
        armEndOfTurn();
        if (pumping) return;
        RunLoop& loop = RunLoop::main();
        if (loop.activityCount() == seenActivity && !desktopReadable) return;
        if (!desktop) {
            // Laying out costs little where nothing is painted: at once, without a timer
            // of its own to wake for.
            layOutHeadless();
            return;
        }
        const Duration since = loop.clock().now() - lastPump;
        if (since >= kFrameInterval) {
            pumpFrame();
        } else {
            planFrame(kFrameInterval - since);
        }
    }
    void armEndOfTurn() {
        std::weak_ptr<Impl*> weak = self;
        RunLoop::main().atEndOfTurn([weak] {
            if (auto impl = weak.lock()) (*impl)->endOfTurn();
        });
    }
    // Waits for the desktop's connection to become readable (once: the pump that reads it
    // watches it again).
    void watchDesktop() {
        if (!desktopEvents || desktopWatched) return;
        desktopWatched = true;
        std::weak_ptr<Impl*> weak = self;
        desktopEvents->async_wait(asio::posix::stream_descriptor::wait_read,
                                  [weak](const std::error_code& ec) {
                                      auto impl = weak.lock();
                                      if (!impl || ec) return;
                                      (*impl)->desktopWatched = false;
                                      (*impl)->desktopReadable = true;
                                  });
    }
    void openDesktopEvents() {
        const int fd = desktop->eventDescriptor();
        if (fd < 0) return;
        desktopEvents =
            std::make_unique<asio::posix::stream_descriptor>(ioContext(RunLoop::main()), fd);
        desktopReadable = true;  // what came before it was watched
    }
    void closeDesktopEvents() {
        if (!desktopEvents) return;
        std::error_code ec;
        desktopEvents->cancel(ec);
        (void)desktopEvents->release();  // the connection is SDL's
        desktopEvents.reset();
        desktopWatched = false;
    }
    void watchSignals() {
        QuitRequest::clear();  // a run of its own: a request to an earlier one is over
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            warn("cannot watch for quit signals: " + std::string(std::strerror(errno)));
            return;
        }
        signalEvents =
            std::make_unique<asio::posix::stream_descriptor>(ioContext(RunLoop::main()), fds[0]);
        signalWriteEnd = fds[1];
        quitSignalPipe.store(signalWriteEnd, std::memory_order_relaxed);
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, &previousInt);
        ::sigaction(SIGTERM, &action, &previousTerm);
        std::weak_ptr<Impl*> weak = self;
        signalEvents->async_wait(asio::posix::stream_descriptor::wait_read,
                                 [weak](const std::error_code& ec) {
                                     auto impl = weak.lock();
                                     if (!impl || ec) return;
                                     log("stopping on a signal");
                                     (*impl)->stop(0);
                                 });
    }
    // The signals' actions as they were before (SIG_DFL), and the pipe closed.
    void unwatchSignals() {
        if (!signalEvents) return;
        ::sigaction(SIGINT, &previousInt, nullptr);
        ::sigaction(SIGTERM, &previousTerm, nullptr);
        quitSignalPipe.store(-1, std::memory_order_relaxed);
        std::error_code ec;
        signalEvents->cancel(ec);
        signalEvents.reset();  // closes the read end
        ::close(signalWriteEnd);
        signalWriteEnd = -1;
    }
    void stop(int code) {
        if (quit) return;
        quit = true;
        exitCode = code;
        frame.cancel();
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
    impl_->closeDesktopEvents();
    impl_->unwatchSignals();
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
        cb.text = [](const std::string& t) { TextEntry::typeFromKeyboard(t); };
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
    if (d.desktop) d.openDesktopEvents();
    d.armEndOfTurn();
    d.pumpFrame();
    return Status::OK();
}

int Shell::run() {
    // Ctrl-C and SIGTERM end the run through the loop (the signals are SIG_DFL again after),
    // also one that comes while the app launches: it is handled once the loop runs, and work
    // that holds the main thread meanwhile sees it noted (QuitRequest).
    impl_->watchSignals();
    Status s = start();
    if (!s) {
        impl_->unwatchSignals();
        warn(s.message());
        return 1;
    }
    if (!impl_->quit) RunLoop::main().run();
    impl_->unwatchSignals();
    impl_->closeDesktopEvents();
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
