// ZCUBE.COM's draw_triangle_rows: both halves walked by hand (row_walk.S),
// each through the span entries that what is known of its rows allows.
#include "raster/triangle_rows.h"

#include "display/raster.h"
#include "platform/dos/row_walk.h"
#include "raster/drawable_window.h"
#include "raster/fixed.h"

namespace {

// Whether the floors of an edge's value stay within low..high over `rows`
// rows. The value moves by its step each row; unless the 32-bit arithmetic
// wraps on the way, which is checked, every value lies between the first
// and the last.
bool floors_within(int32_t value, int32_t step, int32_t rows, int16_t low,
                   int16_t high) {
  int32_t moved, last;
  if (__builtin_mul_overflow(rows - 1, step, &moved) ||
      __builtin_add_overflow(value, moved, &last))
    return false;
  const int16_t first_floor = fixed_floor(value);
  const int16_t last_floor = fixed_floor(last);
  return first_floor >= low && first_floor <= high && last_floor >= low &&
         last_floor <= high;
}

bool both_within(const edge& long_edge, const edge& short_edge, bool columns,
                 int32_t rows, int16_t low, int16_t high) {
  return columns
             ? floors_within(long_edge.x, long_edge.x_step, rows, low, high) &&
                   floors_within(short_edge.x, short_edge.x_step, rows, low,
                                 high)
             : floors_within(long_edge.depth, long_edge.depth_step, rows, low,
                             high) &&
                   floors_within(short_edge.depth, short_edge.depth_step, rows,
                                 low, high);
}

constexpr int16_t LAST_COLUMN = SCREEN_WIDTH - 1;

rows_kind kind_of(const edge& long_edge, const edge& short_edge, int16_t top,
                  int16_t bottom) {
  const int32_t rows = int32_t(bottom) - top;
  if (rows <= 0 ||
      !both_within(long_edge, short_edge, true, rows, 0, LAST_COLUMN))
    return ROWS_ANYWHERE;
  // A run's depths lie between its ends' (the step falls short of the
  // slope toward the left end), so ends both in a range keep every column
  // in it. The ends exclude depth 0, whose left end draw_span moves to 1.
  if (both_within(long_edge, short_edge, false, rows, NEAREST_DEPTH,
                  FARTHEST_DEPTH - 1))
    return ROWS_DRAWABLE;
  if (both_within(long_edge, short_edge, false, rows, FARTHEST_DEPTH + 1,
                  INT16_MAX))
    return ROWS_BEHIND;
  return ROWS_ON_RASTER;
}

void draw_half(edge& long_edge, edge& short_edge, int16_t top, int16_t bottom) {
  walk_rows_dos(long_edge, short_edge, top, bottom,
                kind_of(long_edge, short_edge, top, bottom));
}

}  // namespace

void draw_triangle_rows(const triangle_rows& rows) {
  walk_halves(rows, draw_half);
}
