// What the program does for its window on a Wayland display beyond what SDL
// does.
//
// SDL's Wayland driver gives a window no pixels of its own: through SDL the
// picture could only go by OpenGL, which on a machine without a graphics
// card is a software OpenGL redrawing the whole window for every frame. So
// the picture is given to the compositor here, in shared-memory buffers
// attached to SDL's own surface, with only the part that changed copied and
// marked damaged: about what the window's own pixels cost on X11.
//
// It also notices when the connection to the compositor is lost, which SDL
// reports only as a request to quit, so that the run ends as on any other
// display error rather than as if the window had been closed.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/linux/window_geometry.h"

// Takes over `window` when it is a Wayland one; false otherwise, or when
// the compositor offers no shared memory (then `reason` says so).
bool start_wayland_window(SDL_Window* window, std::string& reason);
void stop_wayland_window();

// Whether the connection to the compositor has been lost; if so `reason`
// says why.
bool wayland_connection_lost(std::string& reason);

// The window's pixels, `width` x `height` 0xXXRRGGBB, row after row, as last
// drawn; `fresh` is set when they were made anew (the size changed) and so
// hold nothing yet.
uint32_t* wayland_pixels(int width, int height, bool& fresh);

// Gives the compositor the pixels with `changed` (width 0 for nothing new)
// and any earlier change that could not be given yet, when a buffer is
// free; false, with `reason`, when that failed.
bool present_wayland(const pixel_rect& changed, std::string& reason);

// Whether a change is still waiting for a free buffer.
bool wayland_change_waiting();
