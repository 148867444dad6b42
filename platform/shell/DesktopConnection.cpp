// Kept apart: the X11 headers define names (Window, Status, None) that the rest of the shell
// uses for its own.
#define SDL_VIDEO_DRIVER_X11 1
#include "platform/shell/DesktopConnection.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace platform::detail {

int desktopEventDescriptor(SDL_Window* window) {
    if (window == nullptr) return -1;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr)
        return -1;
    return ConnectionNumber(info.info.x11.display);
}

bool desktopHasQueuedEvents(SDL_Window* window) {
    if (window == nullptr) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        info.info.x11.display == nullptr)
        return false;
    return XEventsQueued(info.info.x11.display, QueuedAlready) > 0;
}

}  // namespace platform::detail
