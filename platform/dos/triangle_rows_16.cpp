// ZCUBE.COM's triangle rows: both halves walked by hand (span_fill.cpp).
#include "platform/dos/span_fill.h"
#include "raster/span.h"
#include "raster/triangle_rows.h"

void draw_triangle_rows(const triangle_rows& rows) {
  edge long_edge = rows.long_edge, short_edge = rows.short_edge;
  walk_rows_16(long_edge, short_edge, rows.top, rows.middle);
  // Only the short edge's steps change for the lower half; its x and depth, and the whole long
  // edge, stay as the first walk leaves them.
  short_edge.x_step = rows.lower_x_step;
  short_edge.depth_step = rows.lower_depth_step;
  walk_rows_16(long_edge, short_edge, rows.middle, rows.bottom);
}

void span_fill_wide(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
                    int16_t y) {
  draw_span(x1, depth1, x2, depth2, y);
}
