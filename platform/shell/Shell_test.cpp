#include "platform/shell/Shell.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/foundation/Log.h"
#include "platform/foundation/QuitRequest.h"
#include "platform/foundation/TestLoop.h"
#include "platform/render/Image.h"
#include "platform/shell/DesktopWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct Counts {
    int taps = 0;
    int background = 0;
    int foreground = 0;
    std::shared_ptr<TextField> field;
};

class DemoPage : public ViewController {
  public:
    explicit DemoPage(Counts* counts) : counts_(counts) {}
    void viewDidLoad() override {
        view()->setBackgroundColor(Color::white());
        auto label = std::make_shared<Label>(Rect(20, 100, 280, 30));
        label->setText("财经直播演示");
        label->setFont(Font::system(20));
        view()->addSubview(label);
        auto button = std::make_shared<Button>(Rect(60, 200, 200, 44));
        button->setTitle("开始");
        button->setTitleColor(Color::blue());
        button->setTag(77);
        button->addAction(ControlEventTouchUpInside, [this](Control&) { ++counts_->taps; });
        view()->addSubview(button);
        counts_->field = std::make_shared<TextField>(Rect(20, 300, 280, 36));
        counts_->field->setTag(88);
        view()->addSubview(counts_->field);
    }

  private:
    Counts* counts_;
};

class DemoDelegate : public ApplicationDelegate {
  public:
    explicit DemoDelegate(Counts* counts) : counts_(counts) {}
    bool didFinishLaunching(Application&, const Dict&) override {
        window_ = std::make_shared<Window>(Screen::main().bounds());
        window_->setRootViewController(std::make_shared<DemoPage>(counts_));
        window_->makeKeyAndVisible();
        return true;
    }
    void didEnterBackground(Application&) override { ++counts_->background; }
    void willEnterForeground(Application&) override { ++counts_->foreground; }
    std::shared_ptr<Window> window() const override { return window_; }

  private:
    Counts* counts_;
    std::shared_ptr<Window> window_;
};

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Application::resetForTesting();
        dir_ = fs::temp_directory_path() /
               ("shell_test_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        Application::resetForTesting();
        fs::remove_all(dir_);
    }
    std::string writeScript(const std::string& text) {
        std::string path = (dir_ / "script.txt").string();
        std::ofstream(path) << text;
        return path;
    }
    // Moves virtual time until the shell quits (at most `limit` seconds).
    void runUntilQuit(Shell& shell, double limit = 30) {
        for (double t = 0; t < limit && !shell.hasQuit(); t += 0.05)
            loop_.advance(milliseconds(50));
    }
    ShellOptions headless() {
        ShellOptions o;
        o.headless = true;
        o.shotsDir = (dir_ / "shots").string();
        o.dataDir = (dir_ / "data").string();
        return o;
    }

    TestLoop loop_;
    fs::path dir_;
    Counts counts_;
};

TEST_F(ShellTest, HeadlessScriptTapsShootsAndQuits) {
    ShellOptions o = headless();
    o.scriptFile = writeScript(
        "wait 1\n"
        "tap 开始\n"
        "tap #77\n"
        "shot after-taps\n"
        "background\n"
        "wait 0.5\n"
        "foreground\n"
        "quit\n");
    Shell shell(o, [this] { return std::make_shared<DemoDelegate>(&counts_); });
    ASSERT_TRUE(shell.start());
    runUntilQuit(shell);
    ASSERT_TRUE(shell.hasQuit());
    EXPECT_EQ(shell.exitCode(), 0);
    EXPECT_EQ(counts_.taps, 2);
    EXPECT_EQ(counts_.background, 1);
    EXPECT_EQ(counts_.foreground, 1);
    EXPECT_EQ(Application::shared().state(), Application::State::NotRunning);

    // The first screen was recorded once it settled, and the script's shot too.
    std::vector<std::string> files;
    for (auto& e : fs::directory_iterator(dir_ / "shots")) files.push_back(e.path().filename());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u) << testing::PrintToString(files);
    EXPECT_EQ(files[0], "001-DemoPage.png");
    EXPECT_EQ(files[1], "after-taps.png");
    auto shot = Image::fromFile((dir_ / "shots" / "after-taps.png").string(), 2);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->size(), Size(320, 568));
    EXPECT_TRUE(shot->bitmap().colorAt(4, 4).nearly(Color::white()));
    // The label's Chinese text left ink on the page.
    int dark = 0;
    for (int y = 200; y < 260; ++y)
        for (int x = 40; x < 600; ++x)
            if (shot->bitmap().colorAt(x, y).r < 0.4) ++dark;
    EXPECT_GT(dark, 50);
}

// Headless without a script the run only ends on a signal: it says so, and where the
// screens go.
TEST_F(ShellTest, HeadlessWithoutScriptSaysHowToStop) {
    LogCapture logs;
    ShellOptions o = headless();
    Shell shell(o, [this] { return std::make_shared<DemoDelegate>(&counts_); });
    ASSERT_TRUE(shell.start());
    EXPECT_TRUE(logs.contains("Ctrl-C"));
    EXPECT_TRUE(logs.contains(o.shotsDir));
    shell.quit(0);
}

// A scripted run says nothing of running without one; the log's lines go to the log file in
// the data folder (the previous run's kept beside it), and to stderr only when verbose.
TEST_F(ShellTest, LogGoesToItsFileAndScriptedRunsDoNotAskForCtrlC) {
    ShellOptions o = headless();
    o.scriptFile = writeScript("wait 0.1\nquit\n");
    for (int run = 0; run < 2; ++run) {
        LogCapture logs;
        Shell shell(o, [this] { return std::make_shared<DemoDelegate>(&counts_); });
        ASSERT_TRUE(shell.start());
        log("line of run " + std::to_string(run));
        runUntilQuit(shell);
        EXPECT_FALSE(logs.contains("without a script"));
        EXPECT_FALSE(Log::verbose());
    }
    const fs::path logs = dir_ / "data" / "Library" / "Logs";
    auto read = [](const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_NE(read(logs / "app.log").find("line of run 1"), std::string::npos);
    EXPECT_EQ(read(logs / "app.log").find("line of run 0"), std::string::npos);
    EXPECT_NE(read(logs / "app.old.log").find("line of run 0"), std::string::npos);
}

TEST_F(ShellTest, TypeGoesToTheFocusedField) {
    ShellOptions o = headless();
    o.scriptFile = writeScript("type 早\ntap #88\ntype 你好\ntype  world\nquit\n");
    // "type" before any field has the keyboard fails the run.
    Shell first(o, [this] { return std::make_shared<DemoDelegate>(&counts_); });
    ASSERT_TRUE(first.start());
    runUntilQuit(first);
    EXPECT_EQ(first.exitCode(), 1);

    Application::resetForTesting();
    o.scriptFile = writeScript("tap #88\ntype 你好\ntype world\nquit\n");
    Shell shell(o, [this] { return std::make_shared<DemoDelegate>(&counts_); });
    ASSERT_TRUE(shell.start());
    runUntilQuit(shell);
    EXPECT_EQ(shell.exitCode(), 0);
    ASSERT_TRUE(counts_.field);
    EXPECT_EQ(counts_.field->text(), "你好world");
}

TEST_F(ShellTest, MissingViewEndsTheRunWithAnError) {
    ShellOptions o = headless();
    o.scriptFile = writeScript("tap 不存在的按钮\nquit\n");
    Shell shell(o, [this] { return std::make_shared<DemoDelegate>(&counts_); });
    ASSERT_TRUE(shell.start());
    runUntilQuit(shell, 4);
    EXPECT_FALSE(shell.hasQuit());  // still looking for it
    runUntilQuit(shell, 3);
    ASSERT_TRUE(shell.hasQuit());
    EXPECT_EQ(shell.exitCode(), 1);
}

TEST_F(ShellTest, WindowRepaintsOnlyAfterSomethingHappened) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);  // a real SDL window on no display
    ShellOptions o = headless();
    o.headless = false;  // and the screens still recorded
    Shell shell(o, [this] { return std::make_shared<DemoDelegate>(&counts_); });
    ASSERT_TRUE(shell.start());
    ASSERT_TRUE(shell.desktopWindow());
    loop_.advance(seconds(1));
    EXPECT_EQ(shell.shotsWritten().size(), 1u);
    const int settled = shell.desktopWindow()->paintCount();
    EXPECT_GE(settled, 1);
    loop_.advance(seconds(5));  // frames pumped, the recorder looking: nothing new
    EXPECT_EQ(shell.desktopWindow()->paintCount(), settled);

    loop_.loop().post([this] { counts_.field->setText("新"); });
    loop_.advance(milliseconds(50));
    EXPECT_EQ(shell.desktopWindow()->paintCount(), settled + 1);
    loop_.advance(seconds(1));
    EXPECT_EQ(shell.desktopWindow()->paintCount(), settled + 1);
    shell.quit();
}

// A turn of the loop that changed what the window shows paints it before the loop sleeps
// again; a second change within the same frame waits for the frame's end.
TEST_F(ShellTest, WindowPaintsInTheTurnThatChangedIt) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ShellOptions o = headless();
    o.headless = false;
    o.shotsDir.clear();
    Shell shell(o, [this] { return std::make_shared<DemoDelegate>(&counts_); });
    ASSERT_TRUE(shell.start());
    loop_.advance(seconds(1));
    const int settled = shell.desktopWindow()->paintCount();
    loop_.loop().post([this] { counts_.field->setText("一"); });
    loop_.loop().runOnce();  // no time passes
    EXPECT_EQ(shell.desktopWindow()->paintCount(), settled + 1);
    loop_.loop().post([this] { counts_.field->setText("二"); });
    loop_.loop().runOnce();
    EXPECT_EQ(shell.desktopWindow()->paintCount(), settled + 1);
    loop_.advance(milliseconds(16));
    EXPECT_EQ(shell.desktopWindow()->paintCount(), settled + 2);
    shell.quit();
}

// Where the desktop's events come through a connection, nothing wakes the loop by the clock
// while nothing changes; an event on the connection is handled at once.
TEST_F(ShellTest, WindowSleepsUntilTheDesktopHasEvents) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    DesktopWindow::setEventDescriptorForTesting(fds[0]);
    {
        ShellOptions o = headless();
        o.headless = false;
        o.shotsDir.clear();
        Shell shell(o, [this] { return std::make_shared<DemoDelegate>(&counts_); });
        ASSERT_TRUE(shell.start());
        loop_.advance(seconds(1));
        EXPECT_EQ(loop_.loop().pendingTimerCount(), 0u);
        const int settled = shell.desktopWindow()->paintCount();
        loop_.advance(seconds(60));
        EXPECT_EQ(shell.desktopWindow()->paintCount(), settled);

        // A change of the app's own is painted without a look at the desktop's events.
        const int reads = shell.desktopWindow()->desktopReads();
        loop_.loop().post([this] { counts_.field->setText("新"); });
        loop_.advance(milliseconds(50));
        EXPECT_EQ(shell.desktopWindow()->paintCount(), settled + 1);
        EXPECT_EQ(shell.desktopWindow()->desktopReads(), reads);

        // A click on the button (80, 220 in points), and the connection says so.
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = 160;
            e.button.y = 440;
            SDL_PushEvent(&e);
        }
        ASSERT_EQ(::write(fds[1], "x", 1), 1);
        ASSERT_TRUE(loop_.loop().runUntil([&] { return counts_.taps == 1; }));
        EXPECT_GT(shell.desktopWindow()->desktopReads(), reads);
        shell.quit();
    }
    DesktopWindow::setEventDescriptorForTesting(-2);
    ::close(fds[0]);
    ::close(fds[1]);
}

// SIGTERM (and Ctrl-C) end run() through the loop, which says why; work that holds the main
// thread sees the signal noted at once, before the loop has a turn.
TEST_F(ShellTest, SignalEndsTheRun) {
    LogCapture logs;
    ShellOptions o = headless();
    o.shotsDir.clear();
    Shell shell(o, [this] { return std::make_shared<DemoDelegate>(&counts_); });
    bool notedAtOnce = false;
    loop_.loop().post([&notedAtOnce] {
        ::raise(SIGTERM);
        notedAtOnce = QuitRequest::pending();
    });
    EXPECT_EQ(shell.run(), 0);
    EXPECT_TRUE(notedAtOnce);
    QuitRequest::clear();
    EXPECT_TRUE(shell.hasQuit());
    EXPECT_TRUE(logs.contains("stopping on a signal"));
    EXPECT_EQ(std::signal(SIGTERM, SIG_DFL), SIG_DFL);  // the handler is gone again
}

TEST_F(ShellTest, BadScriptFailsToStart) {
    ShellOptions o = headless();
    o.scriptFile = writeScript("tap\n");
    Shell shell(o, [this] { return std::make_shared<DemoDelegate>(&counts_); });
    Status s = shell.start();
    ASSERT_FALSE(s);
    EXPECT_NE(s.message().find("line 1"), std::string::npos);
    EXPECT_EQ(Application::shared().state(), Application::State::NotRunning);
}

// A second app on a data folder in use says so in one line and exits with an error.
TEST_F(ShellTest, DataFolderHeldElsewhereEndsTheRun) {
    const std::string data = (dir_ / "data").string();
    fs::create_directories(data);
    const int held = ::open((data + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);  // as the other app holds it
    const std::string script = writeScript("quit\n");
    LogCapture logs;
    const char* argv[] = {"app",        "--headless", "--data-dir",
                          data.c_str(), "--script",   script.c_str()};
    EXPECT_EQ(runApplication(6, const_cast<char**>(argv), nullptr), 1);
    ::close(held);
    ASSERT_EQ(logs.lines().size(), 1u);
    EXPECT_TRUE(logs.contains(data + " is in use"));
    EXPECT_EQ(Application::shared().state(), Application::State::NotRunning);
}

TEST(RunApplication, BadCommandLineIsExitCodeTwo) {
    const char* argv[] = {"app", "--bogus"};
    EXPECT_EQ(runApplication(2, const_cast<char**>(argv), nullptr), 2);
}

}  // namespace
}  // namespace platform
