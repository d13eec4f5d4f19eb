#include "driver/cube_rows.h"

#include "geometry/cube.h"
#include "geometry/transform.h"
#include "raster/fixed.h"

namespace {

constexpr int16_t LAST_ROW = SCREEN_HEIGHT - 1;
constexpr int16_t LAST_COLUMN = SCREEN_WIDTH - 1;

// The columns each row's edges reach, before widening: none where left >
// right.
int16_t left[SCREEN_HEIGHT];
int16_t right[SCREEN_HEIGHT];

void reach(int16_t row, int16_t column) {
  if (column < left[row]) left[row] = column;
  if (column > right[row]) right[row] = column;
}

// The edge from (x1, y1) down to (x2, y2), y1 <= y2, walked in 16.16 fixed
// point as the scan converter walks an edge, over the rows on the raster.
// A triangle's edges step by truncated quotients too, so its columns and
// these lie within a few hundredths of a column of the exact lines.
void walk_edge(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (y2 < 0 || y1 > LAST_ROW) return;
  if (y1 == y2) {
    reach(y1, x1);
    reach(y1, x2);
    return;
  }
  int32_t step = fixed_step(int16_t(x2 - x1), int16_t(y2 - y1));
  int32_t x = int_to_fixed(x1);
  int16_t row = y1;
  if (row < 0) {
    x = fixed_add(x, int32_t(uint32_t(step) * uint32_t(-row)));
    row = 0;
  }
  int16_t last = y2 < LAST_ROW ? y2 : LAST_ROW;
  for (; row <= last; ++row) {
    reach(row, fixed_floor(x));
    x = fixed_add(x, step);
  }
}

}  // namespace

void rows_of_cube(row_extents& rows) {
  for (uint16_t row = 0; row < SCREEN_HEIGHT; ++row) {
    left[row] = INT16_MAX;
    right[row] = INT16_MIN;
  }
  for (uint16_t e = 0; e < TRIANGLE_EDGES; ++e) {
    uint8_t a = EDGE_CORNERS[e][0], b = EDGE_CORNERS[e][1];
    if (screen_y[b] < screen_y[a]) {
      uint8_t kept = a;
      a = b;
      b = kept;
    }
    walk_edge(screen_x[a], screen_y[a], screen_x[b], screen_y[b]);
  }
  for (uint16_t row = 0; row < SCREEN_HEIGHT; ++row) {
    // One column more on each side: a triangle's column and an edge's here
    // may fall on either side of a whole column.
    int16_t first = left[row] > 0 ? int16_t(left[row] - 1) : 0;
    int16_t last =
        right[row] < LAST_COLUMN ? int16_t(right[row] + 1) : LAST_COLUMN;
    if (left[row] > right[row] || first > last) {
      rows.first[row] = NO_FIRST_DWORD;
      rows.end[row] = 0;
    } else {
      rows.first[row] = uint8_t(first / 4);
      rows.end[row] = uint8_t(last / 4 + 1);
    }
  }
}
