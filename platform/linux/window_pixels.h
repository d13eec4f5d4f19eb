// The picture in the window's own pixels, where the video driver gives a
// window pixels of its own (X11): no OpenGL, no texture, only the part of
// the window that shows a changed part of the picture sent to the display.
// Where those pixels are in another format than 32-bit true colour, the
// picture is made in a surface of the program's own and converted by SDL.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/desktop/window_geometry.h"

// Whether the window's pixels can show the picture's colours: 15 bits or
// more of direct colour, a palette or fewer bits would show it wrong. If
// not, `error` is the message after "zcube: "; `depth` is the display's
// depth in bits for it, 0 when unknown.
bool check_window_pixels(SDL_Window* window, int depth, std::string& error);

// Draws the 320x200 `indices` through `table` (true colour, 0xRRGGBB) into
// the window, letterboxed: the whole window when `whole`, else only the
// source pixels in `spans`. `sent` says whether any pixel went to the
// display; false, with `reason`, when the window has no pixels.
bool present_window_pixels(SDL_Window* window, const uint8_t* indices,
                           const colour_table& table, const row_spans& spans,
                           bool whole, bool& sent, std::string& reason);

// Before the window goes: frees the program's own surface.
void close_window_pixels();
