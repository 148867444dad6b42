#include "platform/shell/DesktopWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/render/Surface.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {

struct DesktopWindow::Impl {
    SDL_Window* window = nullptr;
    std::unique_ptr<Surface> surface;
    int pixelW = 0, pixelH = 0;
    double scale = 2;
    Callbacks callbacks;
    bool mouseDown = false;
    bool minimised = false;
    bool sdlStarted = false;
    bool damaged = true;           // input or the desktop asks for a paint
    uint64_t paintedActivity = 0;  // the main loop's activity at the last paint
    MonoTime paintedAt{};
    int paints = 0;

    // Follows the key window's size; true when it changed.
    bool resizeTo(int w, int h) {
        if (w == pixelW && h == pixelH && surface) return false;
        pixelW = w;
        pixelH = h;
        SDL_SetWindowSize(window, w, h);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        surface = std::make_unique<Surface>(w, h, scale);
        return true;
    }

    bool mayHaveChanged(RunLoop& loop) const {
        if (damaged || Animation::runningCount() > 0) return true;
        if (loop.activityCount() != paintedActivity) return true;
        // A turning wheel steps with the clock.
        return Animation::clockDrawingCount() > 0 &&
               loop.clock().now() - paintedAt >= Animation::kClockStep;
    }

    void paint(Window& win, RunLoop& loop) {
        damaged = false;
        paintedActivity = loop.activityCount();
        paintedAt = loop.clock().now();
        ++paints;
        surface->clear(Color::black());
        {
            auto ctx = surface->context();
            win.paint(*ctx);
        }
        // The window's own surface: no renderer, so no GL driver is loaded. After a resize
        // it may keep the old size until the desktop has done it; copy what fits.
        SDL_Surface* screen = SDL_GetWindowSurface(window);
        if (!screen) return;
        int w = std::min(pixelW, screen->w), h = std::min(pixelH, screen->h);
        if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return;
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, surface->data(), surface->stride(),
                          screen->format->format, screen->pixels, screen->pitch);
        if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
        SDL_UpdateWindowSurface(window);
    }

    Point toPoints(int x, int y) const { return {x / scale, y / scale}; }
};

DesktopWindow::DesktopWindow() : impl_(std::make_unique<Impl>()) {}
DesktopWindow::~DesktopWindow() {
    close();
}

bool DesktopWindow::isOpen() const {
    return impl_->window != nullptr;
}

int DesktopWindow::paintCount() const {
    return impl_->paints;
}

Status DesktopWindow::open(double scale, Callbacks callbacks) {
    Impl& d = *impl_;
    d.scale = scale;
    d.callbacks = std::move(callbacks);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return Status::Error(std::string("cannot open a window (") + SDL_GetError() +
                             "); run with --headless where there is no display");
    }
    d.sdlStarted = true;
    // Paint into the window's plain surface: a texture behind it would load a GL driver
    // (a software one on a virtual display) for nothing we need.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    Size pts = Screen::main().size();
    int w = int(std::lround(pts.width * scale)), h = int(std::lround(pts.height * scale));
    d.window = SDL_CreateWindow("finlive", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_SHOWN);
    if (!d.window) {
        Status s = Status::Error(std::string("cannot open a window: ") + SDL_GetError());
        close();
        return s;
    }
    if (!SDL_GetWindowSurface(d.window)) {
        Status s = Status::Error(std::string("cannot draw in the window: ") + SDL_GetError());
        close();
        return s;
    }
    d.resizeTo(w, h);
    SDL_StartTextInput();
    return Status::OK();
}

void DesktopWindow::close() {
    Impl& d = *impl_;
    if (d.window) SDL_DestroyWindow(d.window);
    d.window = nullptr;
    d.surface.reset();
    d.pixelW = d.pixelH = 0;
    if (d.sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    d.sdlStarted = false;
}

void DesktopWindow::pump() {
    Impl& d = *impl_;
    if (!d.window) return;
    auto win = Window::keyWindow();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                if (d.callbacks.quit) d.callbacks.quit();
                return;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && win) {
                    d.mouseDown = true;
                    d.damaged = true;
                    win->touchBegan(1, d.toPoints(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (d.mouseDown && win) {
                    d.damaged = true;
                    win->touchMoved(1, d.toPoints(e.motion.x, e.motion.y));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && d.mouseDown && win) {
                    d.mouseDown = false;
                    d.damaged = true;
                    win->touchEnded(1, d.toPoints(e.button.x, e.button.y));
                }
                break;
            case SDL_TEXTINPUT:
                d.damaged = true;
                if (d.callbacks.text) d.callbacks.text(e.text.text);
                break;
            case SDL_KEYDOWN:
                d.damaged = true;
                if (e.key.keysym.sym == SDLK_BACKSPACE && d.callbacks.key)
                    d.callbacks.key(kBackspace);
                if ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
                    d.callbacks.key)
                    d.callbacks.key(kReturn);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    e.window.event == SDL_WINDOWEVENT_RESTORED ||
                    e.window.event == SDL_WINDOWEVENT_SHOWN)
                    d.damaged = true;
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !d.minimised) {
                    d.minimised = true;
                    if (d.mouseDown && win) win->touchCancelled(1);
                    d.mouseDown = false;
                    if (d.callbacks.background) d.callbacks.background();
                } else if ((e.window.event == SDL_WINDOWEVENT_RESTORED ||
                            e.window.event == SDL_WINDOWEVENT_SHOWN) &&
                           d.minimised) {
                    d.minimised = false;
                    if (d.callbacks.foreground) d.callbacks.foreground();
                }
                break;
            default:
                break;
        }
    }
    if (d.minimised || !win) return;
    // Follow the window's orientation (a landscape page turns the bounds).
    Size pts = win->bounds().size;
    int w = int(std::lround(pts.width * d.scale)), h = int(std::lround(pts.height * d.scale));
    if (w <= 0 || h <= 0) return;
    RunLoop& loop = RunLoop::main();
    if (d.resizeTo(w, h) || d.mayHaveChanged(loop)) d.paint(*win, loop);
}

}  // namespace platform
