// The triangle scan converter: one call of draw_span per row.
#pragma once

#include <stdint.h>

#include "raster/triangle_rows.h"

// Fills the triangle of three (column, row, depth) vertices given in any
// order. Rows from the top vertex down to the row above the bottom vertex
// are drawn; each run goes from the long edge to the short edge.
void draw_triangle(int16_t x0, int16_t y0, int16_t depth0, int16_t x1,
                   int16_t y1, int16_t depth1, int16_t x2, int16_t y2,
                   int16_t depth2);

// Sorts the vertices by row and sets up both edges and their steps. False
// when all three lie on one row, which draws nothing.
bool set_up_triangle(int16_t x0, int16_t y0, int16_t depth0, int16_t x1,
                     int16_t y1, int16_t depth1, int16_t x2, int16_t y2,
                     int16_t depth2, triangle_rows& rows);

// draw_triangle with the rows drawn by `draw_rows` instead of
// draw_triangle_rows: the reference walk whatever the build is
// draw_triangle_by<walk_triangle_rows<draw_span>>.
template <void (*draw_rows)(const triangle_rows& rows)>
void draw_triangle_by(int16_t x0, int16_t y0, int16_t depth0, int16_t x1,
                      int16_t y1, int16_t depth1, int16_t x2, int16_t y2,
                      int16_t depth2) {
  triangle_rows rows;
  if (set_up_triangle(x0, y0, depth0, x1, y1, depth1, x2, y2, depth2, rows))
    draw_rows(rows);
}
