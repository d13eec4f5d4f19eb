// The depth-tested span filler: the only writer of single pixels in the
// plain rasterizer.
#pragma once

#include <stdint.h>

// Draws the run of row y from column x1 to column x2, both ends included,
// with the depth interpolated from depth1 to depth2 in 16.16 fixed point.
// A pixel is drawn when its shade (shade_of_floor of its depth's floor) lies
// in the drawable window, 0..127 (drawable_window.h), and is not below what
// depth_buffer holds there; the shade goes to both buffers. Pixels off the
// 320x200 raster are discarded.
void draw_span(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
               int16_t y);
