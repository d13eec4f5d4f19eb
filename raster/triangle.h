// The triangle scan converter: one call of draw_span per row.
#pragma once

#include <stdint.h>

// Fills the triangle of three (column, row, depth) vertices given in any
// order. Rows from the top vertex down to the row above the bottom vertex
// are drawn; each run goes from the long edge to the short edge.
void draw_triangle(int16_t x0, int16_t y0, int16_t depth0, int16_t x1,
                   int16_t y1, int16_t depth1, int16_t x2, int16_t y2,
                   int16_t depth2);
