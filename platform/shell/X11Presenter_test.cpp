// Kept apart like the presenter itself: the X11 headers come after ours.
// clang-format off
#include "platform/shell/X11Presenter.h"
#include "platform/render/GraphicsContext.h"
#include "platform/foundation/TestLoop.h"
#include "platform/render/Surface.h"
#include "platform/shell/DesktopWindow.h"
#include "platform/shell/XvfbServer_test.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#define SDL_VIDEO_DRIVER_X11 1
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace platform::detail {
namespace {

constexpr int kW = 400, kH = 300;

// A virtual X server of our own for the test (Xvfb), and an SDL window on it.
class X11PresenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        xvfb_.emplace("640x480x24");
        if (xvfb_->missing()) GTEST_SKIP() << "no Xvfb to show a window on";
        ASSERT_TRUE(xvfb_->running()) << "Xvfb did not start";
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("presenter", 0, 0, kW, kH, SDL_WINDOW_SHOWN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        // Mapped on the server before its pixels are read back.
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(window_, &info));
        display_ = info.info.x11.display;
        xwindow_ = info.info.x11.window;
        for (int i = 0; i < 1000 && !viewable(); ++i) {  // up to 10 s on a busy machine
            SDL_PumpEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_TRUE(viewable());
    }

    void TearDown() override {
        X11Presenter::setPictureSizeForTesting(0, 0);
        presenter_.reset();
        if (window_) SDL_DestroyWindow(window_);
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        xvfb_.reset();
    }

    bool viewable(::Window w = 0) const {
        XWindowAttributes a;
        return XGetWindowAttributes(display_, w ? w : xwindow_, &a) && a.map_state == IsViewable;
    }

    static void fill(Surface& s, const Rect& points, Color c) {
        auto g = s.context();
        g->setFillColor(c);
        g->fillRect(points);
    }

    // Every pixel of the window is the surface's (its red, green and blue).
    void expectWindowShowsSurface(const std::string& when) {
        expectWindowShows(xwindow_, presenter_->surface(), when);
    }
    void expectWindowShows(::Window w, const Surface& s, const std::string& when) {
        XSync(display_, False);
        XImage* shown = XGetImage(display_, w, 0, 0, kW, kH, AllPlanes, ZPixmap);
        ASSERT_NE(shown, nullptr) << when;
        const uint8_t* data = s.data();
        int wrong = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                uint32_t ours;
                std::memcpy(&ours, data + size_t(y) * size_t(s.stride()) + size_t(x) * 4, 4);
                const uint32_t theirs = uint32_t(XGetPixel(shown, x, y));
                if ((ours & 0xffffff) != (theirs & 0xffffff) && wrong++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
        XDestroyImage(shown);
        EXPECT_EQ(wrong, 0) << when << ": first at " << firstX << "," << firstY;
    }

    std::optional<XvfbServer> xvfb_;
    SDL_Window* window_ = nullptr;
    Display* display_ = nullptr;
    ::Window xwindow_ = 0;
    std::unique_ptr<X11Presenter> presenter_;
};

TEST_F(X11PresenterTest, TheWindowShowsWhatWasPaintedMovedAndPaintedAgain) {
    presenter_ = X11Presenter::open(window_, kW, kH, 2);
    ASSERT_NE(presenter_, nullptr) << "a 24-bit server is one we present on";
    Surface& s = presenter_->surface();

    // A whole first paint (large: through shared memory where the server has it).
    fill(s, {0, 0, kW / 2.0, kH / 2.0}, Color(0.1, 0.2, 0.3));
    fill(s, {20, 20, 60, 30}, Color(0.9, 0.4, 0.1));
    SurfaceChanges first;
    first.painted.push_back({0, 0, kW, kH});
    presenter_->present(first);
    expectWindowShowsSurface("the first paint");
    if (presenter_->sharesMemory()) {
        EXPECT_EQ(presenter_->sharedPuts(), 1);
    }

    // A crawl step: the strip's pixels moved 6 to the left, the uncovered column painted
    // (small: sent through the connection, nothing waited for).
    for (int step = 0; step < 5; ++step) {
        const Rect from{6, 40, kW - 6, 60};
        s.movePixels(from, -6, 0);
        fill(s, {(kW - 6) / 2.0, 20, 3, 30}, Color(0.2 * step, 0.8, 0.5));
        SurfaceChanges crawl;
        crawl.moves.push_back({from, -6, 0});
        crawl.painted.push_back({kW - 6, 40, 6, 60});
        presenter_->present(crawl);
    }
    expectWindowShowsSurface("five crawl steps");
    if (presenter_->sharesMemory()) {
        EXPECT_EQ(presenter_->sharedPuts(), 1);
    }

    // A small paint and a move that runs past the window's edge (cut to it).
    fill(s, {150, 100, 10, 10}, Color(1, 1, 1));
    s.movePixels({0, 200, 120, 40}, -30, 50);
    SurfaceChanges mixed;
    mixed.moves.push_back({{0, 200, 120, 40}, -30, 50});
    mixed.painted.push_back({300, 200, 20, 20});
    presenter_->present(mixed);
    expectWindowShowsSurface("a move past the edge and a small paint");
}

TEST_F(X11PresenterTest, APictureTheServerRefusesLeavesTheWindowToPaintItsOwnWay) {
    // Larger than a server makes a pixmap: it answers BadAlloc, as one out of memory does.
    // The process lives on, without a presenter.
    X11Presenter::setPictureSizeForTesting(40000, 40000);
    EXPECT_EQ(X11Presenter::open(window_, kW, kH, 2), nullptr);
    XSync(display_, False);

    // The desktop window paints into the window's own surface instead.
    TestLoop loop;
    const Size screen = Screen::main().size();
    Screen::main().setSize({kW / 2.0, kH / 2.0});
    auto key = std::make_shared<Window>(Screen::main().bounds());
    auto page = std::make_shared<ViewController>();
    page->view()->setBackgroundColor(Color(0.1, 0.2, 0.3));
    auto box = std::make_shared<View>(Rect(20, 30, 60, 40));
    box->setBackgroundColor(Color(0.9, 0.4, 0.1));
    page->view()->addSubview(box);
    key->setRootViewController(page);
    key->makeKeyAndVisible();
    DesktopWindow desktop;
    ASSERT_TRUE(desktop.open(2, {}));
    // Its window: the one SDL made after ours.
    ::Window shown = 0;
    for (Uint32 id = 1; id < 64 && shown == 0; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (w != nullptr && w != window_ && SDL_GetWindowWMInfo(w, &info))
            shown = info.info.x11.window;
    }
    ASSERT_NE(shown, 0u);
    for (int i = 0; i < 1000 && !viewable(shown); ++i) {
        desktop.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(viewable(shown));
    desktop.pump();
    EXPECT_GE(desktop.paintCount(), 1);
    expectWindowShows(shown, key->snapshot(2), "the first paint");

    // And what changes after.
    box->setFrame(Rect(100, 60, 60, 40));
    box->setBackgroundColor(Color(0.2, 0.9, 0.3));
    const int before = desktop.paintCount();
    desktop.pump();
    EXPECT_EQ(desktop.paintCount(), before + 1);
    expectWindowShows(shown, key->snapshot(2), "a box moved and painted again");
    desktop.close();
    Screen::main().setSize(screen);
}

}  // namespace
}  // namespace platform::detail
