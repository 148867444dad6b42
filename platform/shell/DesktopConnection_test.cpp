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
#include "platform/foundation/Log.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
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
    std::shared_ptr<TextView> view;
};

// One page: a button (60, 200, 200, 44 in points), a field and a multi-line input below it.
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
        seen_->view = std::make_shared<TextView>(Rect(20, 350, 280, 80));
        view()->addSubview(seen_->view);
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

    // Gives each character a keycode of its own that had no symbol, as xdotool does to type
    // what the keyboard has no key for (the keysym of a character beyond Latin-1 is its code
    // point plus 0x01000000); typeCharacter then presses it. The mappings stay for the test.
    void mapCharacters(const std::u32string& characters) {
        int low = 0, high = 0;
        XDisplayKeycodes(x_, &low, &high);
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(x_, KeyCode(low), high - low + 1, &perCode);
        ASSERT_NE(map, nullptr);
        for (int code = high; code >= low && mapped_.size() < characters.size(); --code) {
            bool empty = true;
            for (int i = 0; i < perCode; ++i)
                empty = empty && map[(code - low) * perCode + i] == NoSymbol;
            if (!empty) continue;
            const char32_t c = characters[mapped_.size()];
            KeySym sym = c < 0x100 ? KeySym(c) : KeySym(0x01000000 | c);
            XChangeKeyboardMapping(x_, code, 1, &sym, 1);
            mapped_.push_back({c, KeyCode(code)});
        }
        XFree(map);
        XSync(x_, False);
        ASSERT_EQ(mapped_.size(), characters.size()) << "not enough free keycodes";
    }
    void typeCharacter(char32_t c) {
        for (const auto& [character, code] : mapped_) {
            if (character != c) continue;
            XTestFakeKeyEvent(x_, code, True, CurrentTime);
            XTestFakeKeyEvent(x_, code, False, CurrentTime);
            XSync(x_, False);
            return;
        }
        ADD_FAILURE() << "character not mapped";
    }
    void typeCharacters(const std::u32string& text) {
        for (char32_t c : text) typeCharacter(c);
    }

    std::vector<std::pair<char32_t, KeyCode>> mapped_;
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

// Chinese and emoji typed as xdotool types them, with the return key between two lines, reach
// the input that has the keyboard, and it keeps the keyboard: the multi-line input takes the
// line break, the one-line input runs its return action.
TEST_F(DesktopConnectionTest, ChineseEmojiAndReturnReachTheInputWithTheKeyboard) {
    const std::u32string first = U"第一行", second = U"二😀👍";
    mapCharacters(first + second);
    comeToRest();
    ASSERT_TRUE(seen_.view->becomeFirstResponder());
    typeCharacters(first);
    typeKey(XK_Return);
    typeCharacters(U"第" + second + U"行");
    EXPECT_TRUE(turnUntil([this] { return seen_.view->text() == "第一行\n第二😀👍行"; }, 400))
        << "the input has \"" << seen_.view->text() << "\"";
    EXPECT_TRUE(seen_.view->isFirstResponder());

    ASSERT_TRUE(seen_.field->becomeFirstResponder());
    typeCharacters(first);
    typeKey(XK_Return);
    typeCharacters(second);
    EXPECT_TRUE(turnUntil([this] { return seen_.field->text() == "第一行二😀👍"; }, 400))
        << "the field has \"" << seen_.field->text() << "\"";
    EXPECT_TRUE(seen_.field->isFirstResponder());
}

// Keys typed while no input has the keyboard are dropped, and the log says so once for the run
// of them (how many characters, not which); keys that reach an input end the run.
TEST_F(DesktopConnectionTest, KeysThatReachNoInputAreLoggedOnce) {
    mapCharacters(U"密码");
    comeToRest();
    LogCapture captured;
    typeCharacters(U"密码");
    const auto dropped = [&captured] {
        size_t n = 0;
        for (const auto& line : captured.lines())
            n += line.find("no text input") != std::string::npos;
        return n;
    };
    EXPECT_TRUE(turnUntil([&] { return dropped() == 1; }, 400));
    typeKey(XK_a);
    comeToRest();  // the key handled (dropped) before the field takes the keyboard
    ASSERT_TRUE(seen_.field->becomeFirstResponder());
    typeKey(XK_b);
    EXPECT_TRUE(turnUntil([this] { return seen_.field->text() == "b"; }, 400));
    EXPECT_EQ(dropped(), 1u);
    EXPECT_FALSE(captured.contains("密")) << "what was typed is not logged";
    ASSERT_TRUE(seen_.field->resignFirstResponder());
    typeKey(XK_c);
    EXPECT_TRUE(turnUntil([&] { return dropped() == 2; }, 400));
    EXPECT_EQ(seen_.field->text(), "b");
}

}  // namespace
}  // namespace platform
