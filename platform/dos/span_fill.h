// The hand-written 16-bit row walk and span filler (span_fill.cpp) that
// ZCUBE.COM draws triangles with (triangle_rows_16.cpp).
#pragma once

#include <stdint.h>

#include "raster/edge.h"

extern "C" {

// Draws rows top..bottom - 1 exactly as walk_half<draw_span> does, and moves
// both edges on by those rows.
void walk_rows_16(edge& long_edge, edge& short_edge, int16_t top,
                  int16_t bottom);

// One run, exactly as draw_span draws it: for the tests.
void draw_span_16(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
                  int16_t y);

// draw_span, for the runs that the filler hands on.
void span_fill_wide(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
                    int16_t y);
}
