#include "driver/cube_rows.h"

#include "geometry/cube.h"
#include "geometry/transform.h"
#include "raster/fixed.h"

namespace {

constexpr int16_t LAST_ROW = SCREEN_HEIGHT - 1;

struct corner {
  int16_t x, y;
};

// Positive when o, a, b turn clockwise on the screen (rows grow downward).
int32_t turn(const corner& o, const corner& a, const corner& b) {
  return int32_t(a.x - o.x) * (b.y - o.y) - int32_t(a.y - o.y) * (b.x - o.x);
}

// One side of the hull, top to bottom, of corners sorted by row and then
// column: the right side keeps the clockwise turns, the left side the
// others. Gives the number of corners on it.
uint16_t hull_side(const corner sorted[CUBE_CORNERS], bool right,
                   corner side[CUBE_CORNERS]) {
  uint16_t count = 0;
  for (uint16_t i = 0; i < CUBE_CORNERS; ++i) {
    while (count >= 2) {
      int32_t t = turn(side[count - 2], side[count - 1], sorted[i]);
      if (right ? t > 0 : t < 0) break;
      --count;
    }
    side[count++] = sorted[i];
  }
  return count;
}

// A row's first double word for a left end at `column`, with a column's
// margin.
uint8_t first_dword(int16_t column) {
  int left = column - 1;
  if (unsigned(left) < unsigned(SCREEN_WIDTH)) return uint8_t(left >> 2);
  return left < 0 ? 0 : NO_FIRST_DWORD;
}

// A row's end for a right end at `column`, with a column's margin.
uint8_t end_dword(int16_t column) {
  int right = column + 1;
  if (unsigned(right) < unsigned(SCREEN_WIDTH))
    return uint8_t((right >> 2) + 1);
  return right < 0 ? 0 : ROW_DWORDS;
}

template <bool right>
void set_end(row_extents& rows, int16_t row, int16_t column) {
  if (right)
    rows.end[row] = end_dword(column);
  else
    rows.first[row] = first_dword(column);
}

// Sets one end of every row from a's to b's (a above b) from the side
// between them, walked in 16.16 fixed point as the scan converter walks an
// edge: a triangle's columns and these lie within a few hundredths of a
// column of the exact lines, so the margin holds them. On a row both
// corners share, the side gives the farther of the two.
template <bool right>
void walk_side(row_extents& rows, const corner& a, const corner& b) {
  if (b.y < 0 || a.y > LAST_ROW) return;
  if (a.y == b.y) {
    bool b_farther = right ? b.x > a.x : b.x < a.x;
    set_end<right>(rows, a.y, b_farther ? b.x : a.x);
    return;
  }
  int32_t step = fixed_step(int16_t(b.x - a.x), int16_t(b.y - a.y));
  int32_t x = int_to_fixed(a.x);
  int16_t row = a.y;
  if (row < 0) {
    x = fixed_add(x, int32_t(uint32_t(step) * uint32_t(-row)));
    row = 0;
  }
  int16_t last = b.y < LAST_ROW ? b.y : LAST_ROW;
  for (; row <= last; ++row) {
    set_end<right>(rows, row, fixed_floor(x));
    x = fixed_add(x, step);
  }
  // The next side starts exactly on b.
  if (b.y <= LAST_ROW) set_end<right>(rows, b.y, b.x);
}

template <bool right>
void walk_hull_side(row_extents& rows, const corner sorted[CUBE_CORNERS]) {
  corner side[CUBE_CORNERS];
  uint16_t count = hull_side(sorted, right, side);
  for (uint16_t i = 0; i + 1 < count; ++i)
    walk_side<right>(rows, side[i], side[i + 1]);
}

void clear_rows(row_extents& rows, uint16_t from, uint16_t to) {
  for (uint16_t row = from; row < to; ++row) {
    rows.first[row] = NO_FIRST_DWORD;
    rows.end[row] = 0;
  }
}

}  // namespace

void rows_of_cube(row_extents& rows) {
  corner sorted[CUBE_CORNERS];
  for (uint16_t i = 0; i < CUBE_CORNERS; ++i) {
    corner c{screen_x[i], screen_y[i]};
    uint16_t j = i;
    for (; j > 0 && (sorted[j - 1].y > c.y ||
                     (sorted[j - 1].y == c.y && sorted[j - 1].x > c.x));
         --j)
      sorted[j] = sorted[j - 1];
    sorted[j] = c;
  }
  int16_t top = sorted[0].y, bottom = sorted[CUBE_CORNERS - 1].y;
  uint16_t new_top = top < 0 ? 0 : top > SCREEN_HEIGHT ? SCREEN_HEIGHT : top;
  uint16_t new_bottom = bottom < 0          ? 0
                        : bottom > LAST_ROW ? SCREEN_HEIGHT
                                            : bottom + 1;
  if (new_top > new_bottom) new_top = new_bottom;

  // The rows the last extents held and these do not.
  if (rows.top < new_top)
    clear_rows(rows, rows.top, rows.bottom < new_top ? rows.bottom : new_top);
  if (rows.bottom > new_bottom)
    clear_rows(rows, rows.top > new_bottom ? rows.top : new_bottom,
               rows.bottom);
  rows.top = new_top;
  rows.bottom = new_bottom;

  walk_hull_side<false>(rows, sorted);
  walk_hull_side<true>(rows, sorted);
}
