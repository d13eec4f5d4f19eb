// The rows of one triangle, as the scan converter hands them on to be drawn.
#pragma once

#include <stdint.h>

#include "raster/edge.h"
#include "raster/fixed.h"

// A triangle after its set-up: both edges start on the top vertex's row.
// The upper half is rows top..middle - 1, the lower half middle..bottom - 1.
// In the lower half the long edge goes on as it is, and the short edge goes
// on from where the upper half left it with the lower half's steps. A flat
// top (top == middle) starts the short edge on the middle vertex instead.
struct triangle_rows {
  edge long_edge;
  edge short_edge;  // with the upper half's steps
  int32_t lower_x_step, lower_depth_step;
  int16_t top, middle, bottom;
};

// Draws every row of the triangle.
//
// This is where a fast path replaces the plain walk: each build defines
// draw_triangle_rows once, by the reference walk below
// (raster/triangle_rows.cpp) or by a fast path that the build chooses in its
// place (raster/x86/ for hosted x86-64). A fast path must leave exactly the
// bytes in back_buffer and depth_buffer, tails included, that
// walk_triangle_rows<draw_span> leaves, for every triangle_rows that
// set_up_triangle can give and over any prior contents of the blocks. It
// may draw the rows in any order (a pixel ends up with the greatest shade
// offered to it that is not below what it held) and may read and rewrite
// bytes with their own values.
void draw_triangle_rows(const triangle_rows& rows);

// The reference walk: the rows from top to bottom, one call of `draw_row`
// per row with the floors of the long edge's column and depth, of the short
// edge's column and depth, and the row.
template <void (*draw_row)(int16_t x1, int16_t depth1, int16_t x2,
                           int16_t depth2, int16_t y)>
void walk_half(edge& long_edge, edge& short_edge, int16_t top, int16_t bottom) {
  for (int32_t y = top; y < bottom; ++y) {
    draw_row(fixed_floor(long_edge.x), fixed_floor(long_edge.depth),
             fixed_floor(short_edge.x), fixed_floor(short_edge.depth),
             int16_t(y));
    long_edge.x = fixed_add(long_edge.x, long_edge.x_step);
    long_edge.depth = fixed_add(long_edge.depth, long_edge.depth_step);
    short_edge.x = fixed_add(short_edge.x, short_edge.x_step);
    short_edge.depth = fixed_add(short_edge.depth, short_edge.depth_step);
  }
}

// The two halves in turn, as walk(long_edge, short_edge, top, bottom), where
// `walk` moves both edges on by the rows it is given: the edges go on from
// the upper half into the lower one, the short edge with the lower steps.
template <typename half_walk>
void walk_halves(const triangle_rows& rows, half_walk walk) {
  edge long_edge = rows.long_edge, short_edge = rows.short_edge;
  walk(long_edge, short_edge, rows.top, rows.middle);
  short_edge.x_step = rows.lower_x_step;
  short_edge.depth_step = rows.lower_depth_step;
  walk(long_edge, short_edge, rows.middle, rows.bottom);
}

template <void (*draw_row)(int16_t x1, int16_t depth1, int16_t x2,
                           int16_t depth2, int16_t y)>
void walk_triangle_rows(const triangle_rows& rows) {
  walk_halves(rows, walk_half<draw_row>);
}
