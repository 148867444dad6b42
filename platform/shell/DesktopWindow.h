// DesktopWindow: the SDL2 window that shows the app's key window at the screen's scale.
// Each pump() handles the desktop's events — mouse presses become touches (click = tap,
// hold = long press, drag = pan), typed text and editing keys go to the text input with
// the keyboard, minimise/restore become background/foreground, closing quits — and paints
// the view tree when what it shows may have changed: input arrived, the window was exposed
// or turned, an animation is in flight, or the main loop ran a handler that did work since
// the last paint (every change of the app's model runs in one). Otherwise a pump costs only
// the look at the desktop's events. The shell pumps it after each turn of the main loop
// that did work, when the desktop's connection has events, and every frame while something
// moves; where the desktop gives no connection to wait on, it looks at the events now and
// then. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Result.h"

namespace platform {

class Window;

class DesktopWindow {
  public:
    struct Callbacks {
        std::function<void()> quit;
        std::function<void()> background;
        std::function<void()> foreground;
        std::function<void(const std::string&)> text;  // typed text
        std::function<void(int key)> key;              // kBackspace, kReturn
    };
    static constexpr int kBackspace = 8;
    static constexpr int kReturn = 13;

    DesktopWindow();
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Opens the window; fails without a display.
    [[nodiscard]] Status open(double scale, Callbacks callbacks);
    // Handles waiting events and repaints the key window if it may have changed. Without
    // readDesktop the desktop's connection is not read (the caller knows it has nothing):
    // only events read already are handled.
    void pump(bool readDesktop = true);
    void close();
    bool isOpen() const;
    // Number of paints so far.
    int paintCount() const;
    // The descriptor that becomes readable when the desktop has events for the window (the
    // X11 connection), or -1 when there is none to wait on. Not owned.
    int eventDescriptor() const;
    // Tests: windows answer eventDescriptor() with fd (a pipe standing in for the desktop's
    // connection); -2 gives them their own again.
    static void setEventDescriptorForTesting(int fd);
    // True when events read already wait to be handled (a paint can read some off the
    // connection); the connection is not read to find out.
    bool hasQueuedEvents() const;
    // Times a pump read the desktop's events (tests).
    int desktopReads() const;
    // Whether the window paints by itself: an animation in flight (every frame), a turning
    // wheel (at its steps).
    static bool animating();
    static bool turning();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
