#include "platform/shell/DesktopWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/TestLoop.h"
#include "platform/shell/TextEntry.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// SDL's dummy video driver: a real SDL window with no display, fed with pushed events.
class DesktopWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        Screen::main().setSize({320, 568});
        window_ = std::make_shared<Window>(Screen::main().bounds());
        auto page = std::make_shared<ViewController>();
        button_ = std::make_shared<Button>(Rect(100, 100, 100, 40));
        button_->setTitle("确定");
        button_->addAction(ControlEventTouchUpInside, [this](Control&) { ++taps_; });
        page->view()->addSubview(button_);
        field_ = std::make_shared<TextField>(Rect(20, 300, 280, 36));
        page->view()->addSubview(field_);
        window_->setRootViewController(page);
        window_->makeKeyAndVisible();
        DesktopWindow::Callbacks cb;
        cb.quit = [this] { ++quits_; };
        cb.background = [this] { ++backgrounds_; };
        cb.foreground = [this] { ++foregrounds_; };
        cb.text = [](const std::string& t) { (void)TextEntry::insert(t); };
        cb.key = [](int k) {
            if (k == DesktopWindow::kBackspace) (void)TextEntry::deleteBackward();
        };
        Status s = desktop_.open(2, cb);
        ASSERT_TRUE(s) << s.message();
    }
    void TearDown() override { desktop_.close(); }

    static void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }
    static void windowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        SDL_PushEvent(&e);
    }

    TestLoop loop_;
    std::shared_ptr<Window> window_;
    std::shared_ptr<Button> button_;
    std::shared_ptr<TextField> field_;
    DesktopWindow desktop_;
    int taps_ = 0, quits_ = 0, backgrounds_ = 0, foregrounds_ = 0;
};

TEST_F(DesktopWindowTest, ClickIsATapAtHalfThePixels) {
    // The button's centre (150, 120) in points is (300, 240) in pixels.
    mouse(SDL_MOUSEBUTTONDOWN, 300, 240);
    mouse(SDL_MOUSEBUTTONUP, 300, 240);
    desktop_.pump();
    loop_.runUntilIdle();
    EXPECT_EQ(taps_, 1);
    // A press outside the button, dragged onto it, is no tap.
    mouse(SDL_MOUSEBUTTONDOWN, 20, 20);
    mouse(SDL_MOUSEMOTION, 300, 240);
    mouse(SDL_MOUSEBUTTONUP, 300, 240);
    desktop_.pump();
    loop_.runUntilIdle();
    EXPECT_EQ(taps_, 1);
}

TEST_F(DesktopWindowTest, KeysTypeIntoTheFocusedField) {
    ASSERT_TRUE(field_->becomeFirstResponder());
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "你好a");
    SDL_PushEvent(&e);
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_BACKSPACE;
    SDL_PushEvent(&k);
    desktop_.pump();
    EXPECT_EQ(field_->text(), "你好");
}

TEST_F(DesktopWindowTest, MinimiseRestoreAndClose) {
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    desktop_.pump();
    EXPECT_EQ(backgrounds_, 1);
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);  // already in the background
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    desktop_.pump();
    EXPECT_EQ(backgrounds_, 1);
    EXPECT_EQ(foregrounds_, 1);
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    desktop_.pump();
    EXPECT_EQ(quits_, 1);
}

TEST_F(DesktopWindowTest, PaintsOnlyWhenSomethingChanged) {
    desktop_.pump();
    EXPECT_EQ(desktop_.paintCount(), 1);
    for (int i = 0; i < 5; ++i) {
        loop_.advance(milliseconds(16));
        desktop_.pump();
    }
    EXPECT_EQ(desktop_.paintCount(), 1);  // nothing happened

    // A change made on the loop, as a reply or a timer makes it.
    loop_.loop().post([this] { button_->setTitle("取消"); });
    loop_.runUntilIdle();
    desktop_.pump();
    desktop_.pump();
    EXPECT_EQ(desktop_.paintCount(), 2);
    // Work on the loop that shows nothing new paints nothing.
    loop_.loop().post([] {});
    loop_.runUntilIdle();
    desktop_.pump();
    EXPECT_EQ(desktop_.paintCount(), 2);

    // A press on blank ground changes nothing; on the button it lights the button up and
    // back. The desktop showing the window again has it painted.
    mouse(SDL_MOUSEBUTTONDOWN, 20, 20);
    desktop_.pump();
    mouse(SDL_MOUSEBUTTONUP, 20, 20);
    desktop_.pump();
    EXPECT_EQ(desktop_.paintCount(), 2);
    mouse(SDL_MOUSEBUTTONDOWN, 300, 240);
    desktop_.pump();
    mouse(SDL_MOUSEBUTTONUP, 300, 240);
    desktop_.pump();
    EXPECT_EQ(taps_, 1);
    EXPECT_EQ(desktop_.paintCount(), 4);
    windowEvent(SDL_WINDOWEVENT_EXPOSED);
    desktop_.pump();
    desktop_.pump();
    EXPECT_EQ(desktop_.paintCount(), 5);

    // The window turned: painted at once, and again when the desktop has resized it.
    window_->setFrame(Rect(0, 0, 568, 320));
    desktop_.pump();
    EXPECT_EQ(desktop_.paintCount(), 6);
    desktop_.pump();
    const int turned = desktop_.paintCount();
    EXPECT_LE(turned, 7);
    desktop_.pump();
    EXPECT_EQ(desktop_.paintCount(), turned);
}

TEST_F(DesktopWindowTest, PaintsEveryFrameWhileSomethingMoves) {
    desktop_.pump();
    // A 0.5 s animation: every frame until its completion has run.
    Animation::animate(0.5, [this] { button_->setAlpha(0); });
    int before = desktop_.paintCount();
    for (int i = 0; i < 50; ++i) {
        loop_.advance(milliseconds(16));
        desktop_.pump();
    }
    EXPECT_GE(desktop_.paintCount() - before, 30);
    EXPECT_LE(desktop_.paintCount() - before, 33);  // 0.5 s of frames, and the completion's

    // A turning wheel: twelve steps a second.
    auto wheel = std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::Gray);
    window_->addSubview(wheel);
    wheel->startAnimating();
    before = desktop_.paintCount();
    for (int i = 0; i < 60; ++i) {
        loop_.advance(milliseconds(16));
        desktop_.pump();
    }
    EXPECT_GE(desktop_.paintCount() - before, 10);
    EXPECT_LE(desktop_.paintCount() - before, 13);
    wheel->stopAnimating();
    desktop_.pump();
    before = desktop_.paintCount();
    for (int i = 0; i < 60; ++i) {
        loop_.advance(milliseconds(16));
        desktop_.pump();
    }
    EXPECT_EQ(desktop_.paintCount(), before);
}

}  // namespace
}  // namespace platform
