// Kept apart: the X11 headers define names (Window, Status, None) that the rest of the shell
// uses for its own, so ours come first.
// clang-format off
#include "platform/shell/X11Presenter.h"
#include "platform/render/Surface.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>

#define SDL_VIDEO_DRIVER_X11 1
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/Xlibint.h>
// clang-format on

namespace platform::detail {
namespace {

// A paint of up to this many bytes is sent through the connection: Xlib copies it out at
// once, so nothing waits (a crawling line's uncovered column, a clock's digits). A larger
// one (a new page, a scrolled list) goes through shared memory, which the server reads
// when it gets to the request: the paint waits for that.
constexpr size_t kSentBytes = 256 * 1024;

// Tests: the size asked of the server for the window's picture (0: the window's).
int gPictureW = 0, gPictureH = 0;

// While it lives, a failure of a request sent on the display (BadAlloc when the server is out
// of memory) is kept rather than ending the process, as Xlib's own handler would; errors of
// requests sent before it go to the handler it replaced. Main thread.
class ErrorTrap {
  public:
    explicit ErrorTrap(Display* display)
        : display_(display), first_(NextRequest(display)), outer_(gTrap) {
        gTrap = this;
        before_ = XSetErrorHandler(&ErrorTrap::onError);
    }
    ~ErrorTrap() {
        XSync(display_, False);  // the errors of our requests come here, not to before_
        XSetErrorHandler(before_);
        gTrap = outer_;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits for the server to have handled the requests sent so far; true when one failed.
    bool failed() {
        XSync(display_, False);
        return failed_;
    }

  private:
    static int onError(Display* display, XErrorEvent* e) {
        ErrorTrap* t = gTrap;
        if (t != nullptr && display == t->display_ && e->serial >= t->first_) {
            t->failed_ = true;
            return 0;
        }
        return t != nullptr && t->before_ != nullptr ? t->before_(display, e) : 0;
    }

    static inline ErrorTrap* gTrap = nullptr;
    Display* display_;
    unsigned long first_;  // the serial of the first request it answers for
    ErrorTrap* outer_;
    XErrorHandler before_ = nullptr;
    bool failed_ = false;
};

// Hands the requests Xlib holds to the connection, in one write. XFlush would read the
// connection as well, for events and replies (reads that find nothing, each paint): the
// window's events are read when the connection has some.
void send(Display* display) {
    LockDisplay(display);
    _XSend(display, nullptr, 0);
    UnlockDisplay(display);
}

// r (pixels) cut to a w x h drawable; false when nothing is left.
bool cut(const Rect& r, int w, int h, int& x, int& y, int& cw, int& ch) {
    const int x0 = std::clamp(int(std::lround(r.minX())), 0, w);
    const int y0 = std::clamp(int(std::lround(r.minY())), 0, h);
    const int x1 = std::clamp(int(std::lround(r.maxX())), 0, w);
    const int y1 = std::clamp(int(std::lround(r.maxY())), 0, h);
    x = x0;
    y = y0;
    cw = x1 - x0;
    ch = y1 - y0;
    return cw > 0 && ch > 0;
}

}  // namespace

struct X11Presenter::Impl {
    Display* display = nullptr;
    ::Window window = 0;
    Pixmap picture = 0;  // the window's picture, kept by the server
    GC gc = nullptr;
    int w = 0, h = 0;
    XShmSegmentInfo shm{};
    bool shared = false;
    XImage* sharedImage = nullptr;  // the pixels in shared memory
    XImage* image = nullptr;        // the same pixels, sent through the connection
    std::vector<uint8_t> own;       // the pixels when memory is not shared
    std::unique_ptr<Surface> surface;
    int sharedPuts = 0;

    ~Impl() {
        surface.reset();
        if (!display) return;
        if (image) {
            image->data = nullptr;  // the pixels are not Xlib's to free
            XDestroyImage(image);
        }
        if (sharedImage) {
            XShmDetach(display, &shm);
            sharedImage->data = nullptr;
            XDestroyImage(sharedImage);
        }
        if (gc) XFreeGC(display, gc);
        if (picture) XFreePixmap(display, picture);
        XFlush(display);
        if (shm.shmaddr) shmdt(shm.shmaddr);
    }

    // Shared memory the server attaches to; false where it cannot (a display elsewhere).
    bool shareMemory(Visual* visual, int depth, int stride) {
        if (!XShmQueryExtension(display)) return false;
        shm.shmid = shmget(IPC_PRIVATE, size_t(stride) * size_t(h), IPC_CREAT | 0600);
        if (shm.shmid < 0) return false;
        shm.shmaddr = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
        if (shm.shmaddr == reinterpret_cast<char*>(-1)) {
            shm.shmaddr = nullptr;
            shmctl(shm.shmid, IPC_RMID, nullptr);
            return false;
        }
        shm.readOnly = False;
        bool attached = false;
        {
            ErrorTrap trap(display);
            attached = XShmAttach(display, &shm) && !trap.failed();
        }
        shmctl(shm.shmid, IPC_RMID, nullptr);  // gone once both sides let go
        if (attached) {
            sharedImage = XShmCreateImage(display, visual, depth, ZPixmap, shm.shmaddr, &shm, w, h);
            if (sharedImage && sharedImage->bytes_per_line == stride) return true;
            if (sharedImage) {
                sharedImage->data = nullptr;
                XDestroyImage(sharedImage);
                sharedImage = nullptr;
            }
            XShmDetach(display, &shm);
            XSync(display, False);
        }
        shmdt(shm.shmaddr);
        shm.shmaddr = nullptr;
        return false;
    }
};

X11Presenter::X11Presenter() : impl_(std::make_unique<Impl>()) {}
X11Presenter::~X11Presenter() = default;

std::unique_ptr<X11Presenter> X11Presenter::open(SDL_Window* window, int w, int h, double scale) {
    if (window == nullptr || w <= 0 || h <= 0) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr)
        return nullptr;
    Display* display = info.info.x11.display;
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, info.info.x11.window, &a) || a.visual == nullptr)
        return nullptr;
    // Our pixels as they are: 32 bits each, red, green and blue in the low three bytes. SDL
    // gives its windows a DirectColor visual where the server has one, with a straight
    // colour map: its own pictures go there as they are too.
    const Visual* v = a.visual;
    if ((v->c_class != TrueColor && v->c_class != DirectColor) || v->red_mask != 0xff0000 ||
        v->green_mask != 0xff00 || v->blue_mask != 0xff || (a.depth != 24 && a.depth != 32))
        return nullptr;
    int formats = 0;
    bool whole = false;
    if (XPixmapFormatValues* f = XListPixmapFormats(display, &formats)) {
        for (int i = 0; i < formats; ++i)
            whole |= f[i].depth == a.depth && f[i].bits_per_pixel == 32;
        XFree(f);
    }
    if (!whole) return nullptr;

    std::unique_ptr<X11Presenter> p(new X11Presenter());
    Impl& d = *p->impl_;
    d.display = display;
    d.window = info.info.x11.window;
    d.w = w;
    d.h = h;
    const int stride = Surface::strideFor(w);
    uint8_t* pixels = nullptr;
    d.shared = d.shareMemory(a.visual, a.depth, stride);
    if (d.shared) {
        pixels = reinterpret_cast<uint8_t*>(d.shm.shmaddr);
    } else {
        d.own.assign(size_t(stride) * size_t(h), 0);
        pixels = d.own.data();
    }
    d.image = XCreateImage(display, a.visual, unsigned(a.depth), ZPixmap, 0,
                           reinterpret_cast<char*>(pixels), unsigned(w), unsigned(h), 32, stride);
    if (!d.image) return nullptr;
    // The pixels are in this machine's order; Xlib turns them for a server of the other.
    d.image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    XInitImage(d.image);
    d.surface = std::make_unique<Surface>(pixels, w, h, stride, scale);
    // A server short of memory refuses the picture (BadAlloc): then there is no presenter,
    // and the window shows its pictures its own way.
    {
        ErrorTrap trap(display);
        const unsigned pw = unsigned(gPictureW > 0 ? gPictureW : w);
        const unsigned ph = unsigned(gPictureH > 0 ? gPictureH : h);
        d.picture = XCreatePixmap(display, d.window, pw, ph, unsigned(a.depth));
        XGCValues values{};
        values.graphics_exposures = False;  // the pixmap is never hidden: no events to wait for
        d.gc = XCreateGC(display, d.picture, GCGraphicsExposures, &values);
        if (d.gc == nullptr || trap.failed()) {
            if (d.gc) XFreeGC(display, d.gc);
            if (d.picture) XFreePixmap(display, d.picture);
            d.gc = nullptr;
            d.picture = 0;
            return nullptr;  // the trap takes the errors of the frees as well
        }
    }
    return p;
}

void X11Presenter::setPictureSizeForTesting(int w, int h) {
    gPictureW = w;
    gPictureH = h;
}

Surface& X11Presenter::surface() {
    return *impl_->surface;
}

bool X11Presenter::sharesMemory() const {
    return impl_->shared;
}

int X11Presenter::sharedPuts() const {
    return impl_->sharedPuts;
}

void X11Presenter::present(const SurfaceChanges& changes) {
    Impl& d = *impl_;
    int x, y, cw, ch;
    // The moves first, as the surface had them, in the server's picture.
    for (const SurfaceChanges::Move& m : changes.moves) {
        const Rect to = m.to().intersection(Rect(0, 0, d.w, d.h));
        if (!cut(to.offset(-m.dx, -m.dy), d.w, d.h, x, y, cw, ch)) continue;
        XCopyArea(d.display, d.picture, d.picture, d.gc, x, y, unsigned(cw), unsigned(ch), x + m.dx,
                  y + m.dy);
    }
    size_t bytes = 0;
    for (const Rect& r : changes.painted)
        if (cut(r, d.w, d.h, x, y, cw, ch)) bytes += size_t(cw) * size_t(ch) * 4;
    const bool viaShared = d.shared && bytes > kSentBytes;
    (void)d.surface->data();  // what cairo painted is in the pixels
    for (const Rect& r : changes.painted) {
        if (!cut(r, d.w, d.h, x, y, cw, ch)) continue;
        if (viaShared) {
            XShmPutImage(d.display, d.picture, d.gc, d.sharedImage, x, y, x, y, unsigned(cw),
                         unsigned(ch), False);
        } else {
            XPutImage(d.display, d.picture, d.gc, d.image, x, y, x, y, unsigned(cw), unsigned(ch));
        }
    }
    for (const Rect& r : changes.all()) {
        if (!cut(r, d.w, d.h, x, y, cw, ch)) continue;
        XCopyArea(d.display, d.picture, d.window, d.gc, x, y, unsigned(cw), unsigned(ch), x, y);
    }
    if (viaShared) {
        // The server reads the shared pixels when it gets to the requests: they are not
        // painted again before it has.
        XSync(d.display, False);
        ++d.sharedPuts;
    } else {
        send(d.display);
    }
}

}  // namespace platform::detail
