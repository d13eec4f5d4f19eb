#include "raster/triangle_rows.h"

#include "raster/span.h"

// Builds without a fast path draw every row with the plain span filler.
void draw_triangle_rows(const triangle_rows& rows) {
  walk_triangle_rows<draw_span>(rows);
}
