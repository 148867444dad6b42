// Internal to the shell: the descriptor through which the desktop's events reach the
// window (the X11 connection), so that the main loop can sleep until one comes.
#pragma once

struct SDL_Window;

namespace platform::detail {

// The window's event connection, or -1 when SDL's video driver has none to give (no X11).
int desktopEventDescriptor(SDL_Window* window);
// Whether events of the window's connection were read already and wait in the client's
// queue (none is read to find out); false where there is no connection.
bool desktopHasQueuedEvents(SDL_Window* window);

}  // namespace platform::detail
