#include "platform/shell/DesktopWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/foundation/RunLoop.h"
#include "platform/render/Surface.h"
#include "platform/shell/DesktopConnection.h"
#include "platform/shell/X11Presenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {

struct DesktopWindow::Impl {
    SDL_Window* window = nullptr;
    // On X11 the surface is the presenter's, shown without a wait per paint; elsewhere our
    // own, copied into the window's SDL surface.
    bool onX11 = true;
    std::unique_ptr<detail::X11Presenter> x11;
    std::unique_ptr<Surface> ownSurface;
    Surface* surface = nullptr;
    int pixelW = 0, pixelH = 0;
    double scale = 2;
    Callbacks callbacks;
    bool mouseDown = false;
    bool minimised = false;
    bool sdlStarted = false;
    bool damaged = true;  // the desktop asks for the whole window
    MonoTime turnedAt{};  // the last step of a turning wheel
    int paints = 0;
    int desktopReads = 0;

    // Follows the key window's size; true when it changed.
    bool resizeTo(int w, int h) {
        if (w == pixelW && h == pixelH && surface) return false;
        pixelW = w;
        pixelH = h;
        SDL_SetWindowSize(window, w, h);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        surface = nullptr;
        x11.reset();
        ownSurface.reset();
        if (onX11) x11 = detail::X11Presenter::open(window, w, h, scale);
        onX11 = x11 != nullptr;
        if (x11) {
            surface = &x11->surface();
        } else {
            ownSurface = std::make_unique<Surface>(w, h, scale);
            surface = ownSurface.get();
        }
        return true;
    }

    // A turning wheel alone is painted at its steps only (the window paints everything while
    // it turns); true when this frame waits for the next step.
    bool waitsForStep(RunLoop& loop) {
        const bool turning = Animation::clockDrawingCount() > 0 && Animation::runningCount() == 0;
        if (!turning || damaged) return false;
        if (loop.clock().now() - turnedAt < Animation::kClockStep) return true;
        turnedAt = loop.clock().now();
        return false;
    }

    // Paints what changed (everything when asked) and shows those parts in the window.
    void paint(Window& win, bool everything) {
        const SurfaceChanges changes = win.paintChangesWithMoves(*surface, everything);
        damaged = false;
        if (changes.empty()) return;
        ++paints;
        if (x11) {
            x11->present(changes);
            return;
        }
        const std::vector<Rect> parts = changes.all();
        // The window's own surface: no renderer, so no GL driver is loaded. After a resize
        // it may keep the old size until the desktop has done it; copy what fits.
        SDL_Surface* screen = SDL_GetWindowSurface(window);
        if (!screen) return;
        const int w = std::min(pixelW, screen->w), h = std::min(pixelH, screen->h);
        if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return;
        std::vector<SDL_Rect> shown;
        const int bpp = screen->format->BytesPerPixel;
        const bool sameLayout = screen->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                                screen->format->format == SDL_PIXELFORMAT_RGB888;
        for (const Rect& part : parts) {
            const int x0 = std::clamp(int(part.x()), 0, w), y0 = std::clamp(int(part.y()), 0, h);
            const int x1 = std::clamp(int(part.maxX()), 0, w);
            const int y1 = std::clamp(int(part.maxY()), 0, h);
            if (x1 <= x0 || y1 <= y0) continue;
            const uint8_t* from = surface->data() + y0 * surface->stride() + x0 * 4;
            uint8_t* to = static_cast<uint8_t*>(screen->pixels) + y0 * screen->pitch + x0 * bpp;
            if (sameLayout) {
                // The picture is opaque: the alpha byte the window ignores is all there is
                // between the two layouts.
                for (int y = y0; y < y1; ++y, from += surface->stride(), to += screen->pitch)
                    std::memcpy(to, from, size_t(x1 - x0) * 4);
            } else {
                SDL_ConvertPixels(x1 - x0, y1 - y0, SDL_PIXELFORMAT_ARGB8888, from,
                                  surface->stride(), screen->format->format, to, screen->pitch);
            }
            shown.push_back(SDL_Rect{x0, y0, x1 - x0, y1 - y0});
        }
        if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
        if (!shown.empty()) SDL_UpdateWindowSurfaceRects(window, shown.data(), int(shown.size()));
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

namespace {
int gEventDescriptorForTesting = -2;
}  // namespace

int DesktopWindow::eventDescriptor() const {
    if (gEventDescriptorForTesting != -2) return gEventDescriptorForTesting;
    return detail::desktopEventDescriptor(impl_->window);
}

void DesktopWindow::setEventDescriptorForTesting(int fd) {
    gEventDescriptorForTesting = fd;
}

bool DesktopWindow::hasQueuedEvents() const {
    if (!impl_->window) return false;
    // SDL's queue is looked at without pumping it (which would read the connection).
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_POLLSENTINEL - 1) > 0 ||
           SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_POLLSENTINEL + 1, SDL_LASTEVENT) > 0 ||
           detail::desktopHasQueuedEvents(impl_->window);
}

int DesktopWindow::desktopReads() const {
    return impl_->desktopReads;
}

bool DesktopWindow::animating() {
    return Animation::runningCount() > 0;
}

bool DesktopWindow::turning() {
    return Animation::clockDrawingCount() > 0;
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
    d.onX11 = true;
    d.resizeTo(w, h);
    if (!d.x11 && !SDL_GetWindowSurface(d.window)) {
        Status s = Status::Error(std::string("cannot draw in the window: ") + SDL_GetError());
        close();
        return s;
    }
    SDL_StartTextInput();
    return Status::OK();
}

void DesktopWindow::close() {
    Impl& d = *impl_;
    d.surface = nullptr;
    d.x11.reset();  // before the window and the connection go
    d.ownSurface.reset();
    if (d.window) SDL_DestroyWindow(d.window);
    d.window = nullptr;
    d.pixelW = d.pixelH = 0;
    if (d.sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    d.sdlStarted = false;
}

void DesktopWindow::pump(bool readDesktop) {
    Impl& d = *impl_;
    if (!d.window) return;
    auto win = Window::keyWindow();
    SDL_Event e;
    // Each look at SDL's events reads the connection (several reads that find nothing, most
    // of the time): a pump for a change of the app's own (a crawling line's step) does not.
    const bool look = readDesktop || hasQueuedEvents();
    if (look) ++d.desktopReads;
    while (look && SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                if (d.callbacks.quit) d.callbacks.quit();
                return;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && win) {
                    d.mouseDown = true;
                    win->touchBegan(1, d.toPoints(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (d.mouseDown && win) {
                    win->touchMoved(1, d.toPoints(e.motion.x, e.motion.y));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && d.mouseDown && win) {
                    d.mouseDown = false;
                    win->touchEnded(1, d.toPoints(e.button.x, e.button.y));
                }
                break;
            case SDL_TEXTINPUT:
                if (d.callbacks.text) d.callbacks.text(e.text.text);
                break;
            case SDL_KEYDOWN:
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
    const bool resized = d.resizeTo(w, h);
    if (!resized && d.waitsForStep(loop)) return;
    d.paint(*win, resized || d.damaged);
}

}  // namespace platform
