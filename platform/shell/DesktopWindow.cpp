#include "platform/shell/DesktopWindow.h"

#include <SDL.h>

#include <cmath>

#include "platform/render/Surface.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {

struct DesktopWindow::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::unique_ptr<Surface> surface;
    int pixelW = 0, pixelH = 0;
    double scale = 2;
    Callbacks callbacks;
    bool mouseDown = false;
    bool minimised = false;
    bool sdlStarted = false;

    void resizeTo(int w, int h) {
        if (w == pixelW && h == pixelH && texture) return;
        pixelW = w;
        pixelH = h;
        if (texture) SDL_DestroyTexture(texture);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                    w, h);
        SDL_SetWindowSize(window, w, h);
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        surface = std::make_unique<Surface>(w, h, scale);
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

Status DesktopWindow::open(double scale, Callbacks callbacks) {
    Impl& d = *impl_;
    d.scale = scale;
    d.callbacks = std::move(callbacks);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return Status::Error(std::string("cannot open a window (") + SDL_GetError() +
                             "); run with --headless where there is no display");
    }
    d.sdlStarted = true;
    Size pts = Screen::main().size();
    int w = int(std::lround(pts.width * scale)), h = int(std::lround(pts.height * scale));
    d.window = SDL_CreateWindow("finlive", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_SHOWN);
    if (!d.window) {
        Status s = Status::Error(std::string("cannot open a window: ") + SDL_GetError());
        close();
        return s;
    }
    d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_ACCELERATED);
    if (!d.renderer) d.renderer = SDL_CreateRenderer(d.window, -1, SDL_RENDERER_SOFTWARE);
    if (!d.renderer) {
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
    if (d.texture) SDL_DestroyTexture(d.texture);
    if (d.renderer) SDL_DestroyRenderer(d.renderer);
    if (d.window) SDL_DestroyWindow(d.window);
    d.texture = nullptr;
    d.renderer = nullptr;
    d.window = nullptr;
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
                    win->touchBegan(1, d.toPoints(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (d.mouseDown && win) win->touchMoved(1, d.toPoints(e.motion.x, e.motion.y));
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
    d.resizeTo(w, h);
    d.surface->clear(Color::black());
    {
        auto ctx = d.surface->context();
        win->paint(*ctx);
    }
    SDL_UpdateTexture(d.texture, nullptr, d.surface->data(), d.surface->stride());
    SDL_RenderClear(d.renderer);
    SDL_RenderCopy(d.renderer, d.texture, nullptr, nullptr);
    SDL_RenderPresent(d.renderer);
}

}  // namespace platform
