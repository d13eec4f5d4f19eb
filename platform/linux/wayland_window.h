// What the program does for its window on a Wayland display beyond what SDL
// does: it notices when the connection to the compositor is lost, which SDL
// reports only as a request to quit, so that the run ends as on any other
// display error rather than as if the window had been closed.
#pragma once

#include <SDL.h>

#include <string>

// Takes over `window` when it is a Wayland one; false otherwise.
bool start_wayland_window(SDL_Window* window);
void stop_wayland_window();

// Whether the connection to the compositor has been lost; if so `reason`
// says why.
bool wayland_connection_lost(std::string& reason);
