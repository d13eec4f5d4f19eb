// On X11 the display server enlarges the picture: the 320x200 frame goes to
// it once per refresh (only the rows that changed), and XRender scales it
// into the window by nearest neighbour. The server does the per-pixel work,
// on the graphics card where it has one; the program's share stays small.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

#include "platform/linux/window.h"

// Prepares server-side scaling for `window`; false when the window is not
// an X11 one or the server lacks XRender or shared memory, and the caller
// then draws the picture itself.
bool start_x11_picture(SDL_Window* window);
void stop_x11_picture();

// The pixel value of a colour on the window's visual.
uint32_t x11_pixel(uint8_t red, uint8_t green, uint8_t blue);

// Shows the frame: `spans` are the source pixels that changed (all of them
// when `whole`, which also clears the margins), `table` the pixel value of
// each colour index, `picture` where the picture lies in the window.
void show_x11_picture(const uint8_t* indices,
                      const std::array<uint32_t, 256>& table,
                      const row_spans& spans, bool whole,
                      const pixel_rect& picture, int window_width,
                      int window_height);
