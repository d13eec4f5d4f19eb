/*
 * Turns three vertices into the two edges that a row walk follows. set_up_triangle sorts the
 * vertices, then gives the long edge one pair of steps and the short edge two, one for each half.
 * draw_triangle hands the result to draw_triangle_rows, unless the triangle has no height.
 */
#include "raster/triangle.h"

#include "raster/edge.h"
#include "raster/fixed.h"

namespace {

struct vertex {
  int16_t x, y, depth;
};

void order_by_row(vertex& upper, vertex& lower) {
  if (lower.y < upper.y) {
    vertex kept = upper;
    upper = lower;
    lower = kept;
  }
}

// `height` is the divisor, so callers rule out zero first.
void set_steps(edge& side, const vertex& from, const vertex& to,
               int16_t height) {
  side.x_step = fixed_step(int16_t(to.x - from.x), height);
  side.depth_step = fixed_step(int16_t(to.depth - from.depth), height);
}

}  // namespace

bool set_up_triangle(int16_t x0, int16_t y0, int16_t depth0, int16_t x1,
                     int16_t y1, int16_t depth1, int16_t x2, int16_t y2,
                     int16_t depth2, triangle_rows& rows) {
  vertex top{x0, y0, depth0}, middle{x1, y1, depth1}, bottom{x2, y2, depth2};
  // Three exchanges sort any order: rows 5, 9, 2 become 2, 9, 5, stay so, then end as 2, 5, 9.
  order_by_row(top, bottom);
  order_by_row(top, middle);
  order_by_row(middle, bottom);

  int16_t height = int16_t(bottom.y - top.y);
  if (height == 0) return false;
  rows.top = top.y;
  rows.middle = middle.y;
  rows.bottom = bottom.y;

  rows.long_edge = {int_to_fixed(top.x), int_to_fixed(top.depth), 0, 0};
  set_steps(rows.long_edge, top, bottom, height);
  // The zero steps do for a flat top: its upper half has no rows, and walk_halves puts in the
  // lower steps next.
  rows.short_edge = {rows.long_edge.x, rows.long_edge.depth, 0, 0};

  int16_t upper_height = int16_t(middle.y - top.y);
  if (upper_height == 0) {
    // Flat top: the short edge starts exactly on the middle vertex.
    rows.short_edge.x = int_to_fixed(middle.x);
    rows.short_edge.depth = int_to_fixed(middle.depth);
  } else {
    set_steps(rows.short_edge, top, middle, upper_height);
  }

  // The short edge goes on from where the upper half leaves it, which may
  // fall a little short of the middle vertex; it is not reset.
  edge lower{0, 0, 0, 0};
  int16_t lower_height = int16_t(bottom.y - middle.y);
  // A flat bottom keeps zero steps, as its lower half has no rows.
  if (lower_height != 0) set_steps(lower, middle, bottom, lower_height);
  rows.lower_x_step = lower.x_step;
  rows.lower_depth_step = lower.depth_step;
  return true;
}

void draw_triangle(int16_t x0, int16_t y0, int16_t depth0, int16_t x1,
                   int16_t y1, int16_t depth1, int16_t x2, int16_t y2,
                   int16_t depth2) {
  draw_triangle_by<draw_triangle_rows>(x0, y0, depth0, x1, y1, depth1, x2, y2,
                                       depth2);
}
