// The shell's window on a real X server: what the desktop sends to a window at rest comes
// through the connection the shell watches, and is handled. The input comes from a second
// connection of the test's (XTest), as a person's mouse and keys would come.
// Kept apart: the X11 headers come after ours.
// clang-format off
#include "platform/shell/DesktopWindow.h"
#include "platform/shell/Shell.h"
#include "platform/shell/XvfbServer_test.h"
#include "platform/foundation/TestLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

namespace platform {
namespace {

struct Seen {
    int touchDowns = 0;
    int taps = 0;
    std::shared_ptr<TextField> field;
};

// One page: a button (60, 200, 200, 44 in points) and a field below it.
class ButtonPage : public ViewController {
  public:
    explicit ButtonPage(Seen* seen) : seen_(seen) {}
    void viewDidLoad() override {
        view()->setBackgroundColor(Color::white());
        auto button = std::make_shared<Button>(Rect(60, 200, 200, 44));
        button->setTitle("开始");
        button->addAction(ControlEventTouchDown, [this](Control&) { ++seen_->touchDowns; });
        button->addAction(ControlEventTouchUpInside, [this](Control&) { ++seen_->taps; });
        view()->addSubview(button);
        seen_->field = std::make_shared<TextField>(Rect(20, 300, 280, 36));
        view()->addSubview(seen_->field);
    }

  private:
    Seen* seen_;
};

class ButtonApp : public ApplicationDelegate {
  public:
    explicit ButtonApp(Seen* seen) : seen_(seen) {}
    bool didFinishLaunching(Application&, const Dict&) override {
        window_ = std::make_shared<Window>(Screen::main().bounds());
        window_->setRootViewController(std::make_shared<ButtonPage>(seen_));
        window_->makeKeyAndVisible();
        return true;
    }
    std::shared_ptr<Window> window() const override { return window_; }

  private:
    Seen* seen_;
    std::shared_ptr<Window> window_;
};

// A shell with its window on an Xvfb of the test's own, and the test's own connection to it.
class DesktopConnectionTest : public ::testing::Test {
  protected:
    static constexpr auto kFrame = std::chrono::milliseconds(16);

    void SetUp() override {
        Application::resetForTesting();
        xvfb_.emplace("800x1200x24");
        if (xvfb_->missing()) GTEST_SKIP() << "no Xvfb to show a window on";
        ASSERT_TRUE(xvfb_->running()) << "Xvfb did not start";
        x_ = XOpenDisplay(xvfb_->display().c_str());
        ASSERT_NE(x_, nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(x_, &event, &error, &major, &minor))
            << "Xvfb without the XTEST extension";
        // SDL drops a click that comes within moments of the window taking the keyboard (as
        // the one that focused it), and with no window manager it takes it on being shown:
        // the test's clicks are meant for the page, however soon they come.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        ShellOptions o;
        o.dataDir = data_.path();
        shell_.emplace(o, [this] { return std::make_shared<ButtonApp>(&seen_); });
        ASSERT_TRUE(shell_->start());
        ASSERT_NE(shell_->desktopWindow(), nullptr);
        fd_ = shell_->desktopWindow()->eventDescriptor();
        ASSERT_GE(fd_, 0) << "a window on X11 has a connection to watch";
    }
    void TearDown() override {
        if (shell_) shell_->quit();
        shell_.reset();  // the window, and SDL's connection
        SDL_ResetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH);
        if (x_) XCloseDisplay(x_);
        xvfb_.reset();
        Application::resetForTesting();
    }

    const DesktopWindow& desktop() const { return *shell_->desktopWindow(); }

    // The shell's window as the server has it: the top-level window named as the app.
    ::Window shellWindow() const {
        ::Window root = 0, parent = 0, *children = nullptr, found = 0;
        unsigned count = 0;
        if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &parent, &children, &count)) return 0;
        for (unsigned i = 0; i < count && found == 0; ++i) {
            XTextProperty name{};
            XWindowAttributes a;
            if (XGetWMName(x_, children[i], &name) && name.value != nullptr &&
                std::string(reinterpret_cast<char*>(name.value), name.nitems) == "finlive" &&
                XGetWindowAttributes(x_, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
            if (name.value) XFree(name.value);
        }
        if (children) XFree(children);
        return found;
    }

    // Whether the desktop's connection has bytes the shell has not read yet.
    bool connectionReadable() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }

    // Turns the main loop until done(), at most `turns` turns, as the shell's run turns it
    // with nothing on the clock: each turn waits for the desktop's connection to have
    // something (in real time, 30 s at most in all, for a busy machine), then runs what is
    // ready. A frame the shell planned comes when virtual time has moved on by a frame.
    bool turnUntil(const std::function<bool()>& done, int turns = 50) {
        RunLoop& loop = loop_.loop();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int turn = 0; turn < turns && !done(); ++turn) {
            if (loop.pendingTimerCount() > 0) {
                loop_.advance(kFrame);
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            (void)::poll(&p, 1, int(left.count()));
            loop.runOnce();
        }
        return done();
    }

    // The window shown and everything the desktop said about it handled: no event waits,
    // unread or read, and nothing is planned on the clock.
    bool resting() {
        return shellWindow() != 0 && desktop().paintCount() >= 1 && !connectionReadable() &&
               !desktop().hasQueuedEvents() && loop_.loop().pendingTimerCount() == 0;
    }
    void comeToRest() {
        for (int i = 0; i < 500 && !resting(); ++i) {
            XSync(x_, False);  // a round trip: the server has got on with the window's requests
            loop_.advance(kFrame);
        }
        ASSERT_TRUE(resting());
        // Nothing comes by the clock: a minute passes with nothing to run.
        loop_.advance(std::chrono::seconds(60));
        ASSERT_TRUE(resting());
    }

    // A left click at a point of the page (in points), through the server's input.
    void click(Point p) {
        const ::Window w = shellWindow();
        ASSERT_NE(w, 0u);
        int x = 0, y = 0;
        ::Window child = 0;
        const double scale = currentShellOptions().scale;
        ASSERT_TRUE(XTranslateCoordinates(x_, w, DefaultRootWindow(x_), int(p.x * scale),
                                          int(p.y * scale), &x, &y, &child));
        XTestFakeMotionEvent(x_, DefaultScreen(x_), x, y, CurrentTime);
        XTestFakeButtonEvent(x_, 1, True, CurrentTime);
        XTestFakeButtonEvent(x_, 1, False, CurrentTime);
        XSync(x_, False);
    }
    void typeKey(KeySym key) {
        const KeyCode code = XKeysymToKeycode(x_, key);
        ASSERT_NE(code, 0);
        XTestFakeKeyEvent(x_, code, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, False, CurrentTime);
        XSync(x_, False);
    }

    TestLoop loop_;
    TestDataDir data_;
    std::optional<detail::XvfbServer> xvfb_;
    Display* x_ = nullptr;
    std::optional<Shell> shell_;
    int fd_ = -1;
    Seen seen_;
};

// A click and a key on a window at rest each wake the shell, which reads the connection and
// hands them on: the click to the button under it, the key to the field with the keyboard.
TEST_F(DesktopConnectionTest, InputToAWindowAtRestIsHandled) {
    comeToRest();
    int reads = desktop().desktopReads();
    click({160, 222});  // the button's middle
    EXPECT_TRUE(turnUntil([this] { return seen_.taps == 1; }))
        << "touch downs " << seen_.touchDowns << ", connection unread " << connectionReadable();
    EXPECT_EQ(seen_.touchDowns, 1);
    EXPECT_GT(desktop().desktopReads(), reads);

    ASSERT_TRUE(seen_.field->becomeFirstResponder());
    comeToRest();
    reads = desktop().desktopReads();
    typeKey(XK_a);
    EXPECT_TRUE(turnUntil([this] { return seen_.field->text() == "a"; }))
        << "the field has \"" << seen_.field->text() << "\"";
    EXPECT_GT(desktop().desktopReads(), reads);
}

}  // namespace
}  // namespace platform
