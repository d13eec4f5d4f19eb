#include "raster/triangle.h"

#include "raster/edge.h"
#include "raster/fixed.h"
#include "raster/span.h"

// Hosted x86 builds with AVX2 set up eight rows of a triangle at once; the
// copies of this walk that draw every row through another span filler
// (ZCUBE_ROW_BY_ROW) keep to the plain loop.
#if defined(ZCUBE_WIDE_SPANS) && !defined(ZCUBE_ROW_BY_ROW)
#define ZCUBE_ROWS_32 1
#include "raster/rows_32.h"
#endif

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

void set_steps(edge& side, const vertex& from, const vertex& to,
               int16_t height) {
  side.x_step = fixed_step(int16_t(to.x - from.x), height);
  side.depth_step = fixed_step(int16_t(to.depth - from.depth), height);
}

void walk_rows(edge& long_edge, edge& short_edge, int16_t top, int16_t bottom) {
#if defined(ZCUBE_ROWS_32)
  if (span_groups_of_32()) {
    set_up_rows_32(long_edge, short_edge, top, bottom);
    return;
  }
#endif
  for (int32_t y = top; y < bottom; ++y) {
    draw_span(fixed_floor(long_edge.x), fixed_floor(long_edge.depth),
              fixed_floor(short_edge.x), fixed_floor(short_edge.depth),
              int16_t(y));
    long_edge.x = fixed_add(long_edge.x, long_edge.x_step);
    long_edge.depth = fixed_add(long_edge.depth, long_edge.depth_step);
    short_edge.x = fixed_add(short_edge.x, short_edge.x_step);
    short_edge.depth = fixed_add(short_edge.depth, short_edge.depth_step);
  }
}

}  // namespace

void draw_triangle(int16_t x0, int16_t y0, int16_t depth0, int16_t x1,
                   int16_t y1, int16_t depth1, int16_t x2, int16_t y2,
                   int16_t depth2) {
  vertex top{x0, y0, depth0}, middle{x1, y1, depth1}, bottom{x2, y2, depth2};
  order_by_row(top, bottom);
  order_by_row(top, middle);
  order_by_row(middle, bottom);

  int16_t height = int16_t(bottom.y - top.y);
  if (height == 0) return;

  edge long_edge{int_to_fixed(top.x), int_to_fixed(top.depth), 0, 0};
  set_steps(long_edge, top, bottom, height);
  edge short_edge{long_edge.x, long_edge.depth, 0, 0};

  int16_t upper_height = int16_t(middle.y - top.y);
  if (upper_height == 0) {
    // Flat top: the short edge starts exactly on the middle vertex.
    short_edge.x = int_to_fixed(middle.x);
    short_edge.depth = int_to_fixed(middle.depth);
  } else {
    set_steps(short_edge, top, middle, upper_height);
    walk_rows(long_edge, short_edge, top.y, middle.y);
  }

  int16_t lower_height = int16_t(bottom.y - middle.y);
  if (lower_height != 0) {
    // The short edge goes on from where the upper half left it, which may
    // fall a little short of the middle vertex; it is not reset.
    set_steps(short_edge, middle, bottom, lower_height);
    walk_rows(long_edge, short_edge, middle.y, bottom.y);
  }
#if defined(ZCUBE_ROWS_32)
  if (span_groups_of_32()) draw_set_up_rows_32();
#endif
}
