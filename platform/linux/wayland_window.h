// What the program does for its window on a Wayland display beyond what SDL
// does.
//
// SDL's Wayland driver gives a window no pixels of its own: through SDL the
// picture could only go by OpenGL, which on a machine without a graphics
// card is a software OpenGL redrawing the whole window for every frame. So
// the picture is given to the compositor here, in shared-memory buffers
// attached to SDL's own surface, each redrawn only where the picture changed
// since that buffer last showed it, and only the part that changed since
// the last buffer given marked damaged: about what the window's own pixels
// cost on X11.
//
// It also notices when the connection to the compositor is lost, which SDL
// reports only as a request to quit, so that the run ends as on any other
// display error rather than as if the window had been closed.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/desktop/window_geometry.h"
#include "platform/virtual/picture.h"

// Takes over `window` when it is a Wayland one; false otherwise, or when
// the compositor offers no shared memory (then `reason` says so).
bool start_wayland_window(SDL_Window* window, std::string& reason);
void stop_wayland_window();

// Whether the connection to the compositor has been lost; if so `reason`
// says why.
bool wayland_connection_lost(std::string& reason);

// Commits the window's surface as it is, so that what was drawn beside it
// (libdecor's decorations, in surfaces of their own that follow the
// window's) is shown.
void commit_wayland_window();

// Gives the compositor the frame `indices` (SHOWN_PIXELS of them) through
// `table` as the window of `width` x `height` shows it, in buffers of its
// `pixel_width` x `pixel_height` (a whole multiple on a scaled output),
// when it differs from what the compositor was last given and a buffer is
// free; else the frame waits for a later call (`held_back`). `presented`
// says whether it was given; false, with `reason`, when that failed.
bool present_wayland(const uint8_t* indices, const colour_table& table,
                     int width, int height, int pixel_width, int pixel_height,
                     bool& presented, bool& held_back, std::string& reason);
