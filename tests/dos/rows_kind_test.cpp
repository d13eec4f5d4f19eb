// ZCUBE.COM draws the rows of a half that kind_of_rows finds drawable
// (ROWS_DRAWABLE) through an entry that neither tests the drawable window
// nor pushes a left end at PUSHED_DEPTH. Checked here on the host, over
// triangles whose depths crowd around the window's edges and the pushed
// depth: every such row must draw, without the test and the push, exactly
// what draw_span draws with them. DOSBox alone would see it otherwise.
#include "platform/dos/rows_kind.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "display/buffers.h"
#include "raster/span.h"
#include "raster/triangle.h"
#include "tests/support/blocks.h"

namespace {

// What the drawable rows' entry draws: the depth test alone.
void draw_span_without_window_or_push(int16_t x1, int16_t depth1, int16_t x2,
                                      int16_t depth2, int16_t y) {
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(depth1, depth2);
  }
  if (x1 == x2 || y < 0 || y >= 200) return;
  const int32_t step = fixed_step(int16_t(depth2 - depth1), int16_t(x2 - x1));
  int32_t depth = int_to_fixed(shade_depth(depth1));
  for (int32_t x = x1; x <= x2; ++x, depth = fixed_add(depth, step)) {
    const int8_t shade = int8_t(-fixed_floor(depth));
    const uint32_t offset = uint32_t(y * 320 + x);
    if (depth_buffer[offset] > shade) continue;
    depth_buffer[offset] = shade;
    back_buffer[offset] = uint8_t(shade);
  }
}

test_blocks by_span, by_entry;

// Draws a half into both pairs of blocks, by the drawable rows' entry into
// `by_entry` when it is of that kind.
void draw_half_both_ways(edge& long_edge, edge& short_edge, int16_t top,
                         int16_t bottom) {
  edge long_copy = long_edge, short_copy = short_edge;
  const bool drawable =
      kind_of_rows(long_edge, short_edge, top, bottom) == ROWS_DRAWABLE;
  by_span.install();
  walk_half<draw_span>(long_edge, short_edge, top, bottom);
  by_entry.install();
  if (drawable)
    walk_half<draw_span_without_window_or_push>(long_copy, short_copy, top,
                                                bottom);
  else
    walk_half<draw_span>(long_copy, short_copy, top, bottom);
}

void expect_drawn_alike(const char* what) {
  const std::string differences = describe_differences(by_entry, by_span);
  ASSERT_TRUE(differences.empty()) << what << "\n" << differences;
}

void draw_both_ways(int16_t x0, int16_t y0, int16_t depth0, int16_t x1,
                    int16_t y1, int16_t depth1, int16_t x2, int16_t y2,
                    int16_t depth2) {
  triangle_rows rows;
  if (set_up_triangle(x0, y0, depth0, x1, y1, depth1, x2, y2, depth2, rows))
    walk_halves(rows, draw_half_both_ways);
}

// A face lying on the pushed depth: every row's left end is pushed.
TEST(DrawableRows, AFaceAtThePushedDepth) {
  by_span = by_entry = test_blocks();
  draw_both_ways(100, 50, PUSHED_DEPTH, 140, 60, PUSHED_DEPTH, 110, 90,
                 PUSHED_DEPTH);
  expect_drawn_alike("the face at the pushed depth");
}

TEST(DrawableRows, DrawTheSameWithoutTheWindowTestAndThePush) {
  std::mt19937 random(20270101);
  // Depths at the window's edges, at the pushed depth and beside them, and
  // anywhere in and around the window.
  const int16_t marked[] = {
      NEAREST_DEPTH,  int16_t(NEAREST_DEPTH + 1),  int16_t(NEAREST_DEPTH - 1),
      FARTHEST_DEPTH, int16_t(FARTHEST_DEPTH - 1), int16_t(FARTHEST_DEPTH + 1),
      PUSHED_DEPTH,   int16_t(PUSHED_DEPTH - 1),   int16_t(PUSHED_DEPTH + 1)};
  std::uniform_int_distribution<int> pick(0, 2 * int(std::size(marked)) - 1),
      around(NEAREST_DEPTH - 4, FARTHEST_DEPTH + 4), column(0, 319),
      row(-5, 205), size(1, 40);
  auto depth = [&] {
    const int i = pick(random);
    return i < int(std::size(marked)) ? marked[i] : int16_t(around(random));
  };
  auto near = [&](int centre) { return int16_t(centre + size(random) - 20); };
  for (int n = 0; n < 20000; ++n) {
    // Fresh blocks now and then, so that faces are not all hidden.
    if (n % 50 == 0) by_span = by_entry = test_blocks();
    const int x = column(random), y = row(random);
    draw_both_ways(int16_t(x), int16_t(y), depth(), near(x), near(y), depth(),
                   near(x), near(y), depth());
    expect_drawn_alike(("triangle " + std::to_string(n)).c_str());
    if (HasFatalFailure()) return;
  }
}

}  // namespace
