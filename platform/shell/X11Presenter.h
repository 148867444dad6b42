// Internal to the shell: shows the desktop window's painted surface in its X11 window without
// waiting for the X server after each paint. The server keeps the window's picture in a
// pixmap of its own: a paint's moves are repeated there (a crawling line is moved, not sent
// again), the few painted pixels are sent through the connection, and the changed parts are
// copied from the pixmap into the window, all without a reply to wait for. Large paints (a new
// page) go through shared memory, and then the server is waited for before the pixels are
// painted again. The pixmap never lies under another window, so what it gives the window is
// whole; what another window hides in the window comes back with an expose (a whole paint).
// Main thread.
#pragma once

#include <memory>

struct SDL_Window;

namespace platform {
class Surface;
struct SurfaceChanges;
}  // namespace platform

namespace platform::detail {

class X11Presenter {
  public:
    // For the window's X11 window, a surface of w x h pixels at a scale; null when the window
    // is not on X11, its pixels are not laid out as ours (32-bit RGB), or the server refuses
    // what the presenter keeps there (a server out of memory).
    static std::unique_ptr<X11Presenter> open(SDL_Window* window, int w, int h, double scale);
    // Tests: the window's picture on the server is asked at w x h pixels (0: the window's
    // size); one larger than the server makes fails as a server out of memory does.
    static void setPictureSizeForTesting(int w, int h);
    ~X11Presenter();
    X11Presenter(const X11Presenter&) = delete;
    X11Presenter& operator=(const X11Presenter&) = delete;

    // The surface to paint into; present() reads it.
    Surface& surface();
    // Shows what a paint of the surface changed.
    void present(const SurfaceChanges& changes);
    // Whether large paints go through shared memory.
    bool sharesMemory() const;
    // Paints presented through shared memory (each waited for) so far.
    int sharedPuts() const;

  private:
    X11Presenter();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::detail
