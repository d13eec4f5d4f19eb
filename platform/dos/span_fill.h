// The hand-written 16-bit row walk and span filler (span_fill.cpp) that
// ZCUBE.COM draws triangles with (triangle_rows_16.cpp).
#pragma once

#include <stdint.h>

#include "raster/edge.h"

// What the rows of one half of a triangle are known to need, from the
// floors that both edges take over all of its rows. Each kind is drawn
// with the same pixels as the plain walk; the later ones skip tests that
// cannot fail.
enum rows_kind : int16_t {
  ROWS_ANYWHERE,   // any columns and depths
  ROWS_ON_RASTER,  // every column in 0..319
  ROWS_DRAWABLE,   // and every depth in -127..-1: the whole run drawable
  ROWS_BEHIND,     // every column in 0..319 and every depth 1 or more:
                   // nothing to draw
};

extern "C" {

// Draws rows top..bottom - 1 exactly as walk_half<draw_span> does, and moves
// both edges on by those rows.
void walk_rows_16(edge& long_edge, edge& short_edge, int16_t top,
                  int16_t bottom, rows_kind kind);

// One run, exactly as draw_span draws it: for the tests.
void draw_span_16(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
                  int16_t y);

// draw_span, for the runs that the filler hands on.
void span_fill_wide(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
                    int16_t y);
}
