/*
 * Works out which pixels a depth-interpolated run or a triangle should leave in a pair of colour
 * and depth blocks. triangle_by_rules steps two edges down the rows in 16.16 fixed point and
 * passes their floors to span_by_rules, which clips, depth-tests and writes. Nothing is kept
 * between calls except in the caller's blocks, so successive calls build up one picture.
 */
#include "tests/core/raster_rules.h"

#include <algorithm>
#include <utility>

#include "raster/drawable_window.h"
#include "raster/run.h"

// The integer part of a 16.16 value: its floor.
static int64_t integer_part(int64_t fixed) {
  // Division alone truncates toward zero, so negatives are rounded away from it: -1 gives -(65536
  // / 65536) = -1, not 0.
  return fixed >= 0 ? fixed / 65536 : -((-fixed + 65535) / 65536);
}

void span_by_rules(test_blocks& blocks, int x1, int depth1, int x2, int depth2,
                   int y) {
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(depth1, depth2);
  }
  if (x1 == x2) return;
  // Done after the exchange, so that only the left end is pushed, and before the step, which
  // depends on it.
  if (depth1 == PUSHED_DEPTH) depth1 = PUSHED_DEPTH + 1;
  int64_t running = int64_t(depth1) * 65536;
  // C++ division truncates toward zero, as the step must.
  int64_t step = int64_t(depth2 - depth1) * 65536 / (x2 - x1);
  for (int x = x1; x <= x2; ++x, running += step) {
    int64_t shade = SHADE_OF_DEPTH_0 - integer_part(running);
    if (shade < FARTHEST_SHADE || shade > NEAREST_SHADE) continue;
    // Skipping pixels instead of narrowing x1 keeps the running depth that of the whole run.
    if (x < 0 || x > 319 || y < 0 || y > 199) continue;
    int offset = y * 320 + x;
    // An equal entry is overwritten; only a greater one stays.
    if (blocks.depth[offset] > shade) continue;
    blocks.depth[offset] = int8_t(shade);
    blocks.colour[offset] = uint8_t(shade);
  }
}

namespace {
struct point {
  int x, y, depth;
};

int64_t edge_step(int difference, int height) {
  return int64_t(difference) * 65536 / height;
}
}  // namespace

void triangle_by_rules(test_blocks& blocks, int x0, int y0, int depth0, int x1,
                       int y1, int depth1, int x2, int y2, int depth2) {
  point v[3] = {{x0, y0, depth0}, {x1, y1, depth1}, {x2, y2, depth2}};
  std::stable_sort(v, v + 3,
                   [](const point& a, const point& b) { return a.y < b.y; });
  const point &top = v[0], &middle = v[1], &bottom = v[2];
  if (bottom.y == top.y) return;

  int height = bottom.y - top.y;
  int64_t long_x = int64_t(top.x) * 65536, long_d = int64_t(top.depth) * 65536;
  int64_t long_x_step = edge_step(bottom.x - top.x, height);
  int64_t long_d_step = edge_step(bottom.depth - top.depth, height);
  int64_t short_x = long_x, short_d = long_d;
  int64_t short_x_step = 0, short_d_step = 0;

  auto walk = [&](int from, int to) {
    // Row `to` is left out, so the halves never share the middle row and the bottom row is not
    // drawn.
    for (int y = from; y < to; ++y) {
      span_by_rules(blocks, int(integer_part(long_x)),
                    int(integer_part(long_d)), int(integer_part(short_x)),
                    int(integer_part(short_d)), y);
      long_x += long_x_step;
      long_d += long_d_step;
      short_x += short_x_step;
      short_d += short_d_step;
    }
  };

  if (middle.y == top.y) {
    short_x = int64_t(middle.x) * 65536;
    short_d = int64_t(middle.depth) * 65536;
  } else {
    short_x_step = edge_step(middle.x - top.x, middle.y - top.y);
    short_d_step = edge_step(middle.depth - top.depth, middle.y - top.y);
    walk(top.y, middle.y);
  }
  // With a flat bottom the lower height is 0, which edge_step would divide by.
  if (bottom.y == middle.y) return;
  // The short edge goes on from where the upper half left it.
  short_x_step = edge_step(bottom.x - middle.x, bottom.y - middle.y);
  short_d_step = edge_step(bottom.depth - middle.depth, bottom.y - middle.y);
  walk(middle.y, bottom.y);
}
