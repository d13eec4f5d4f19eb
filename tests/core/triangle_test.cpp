// The triangle scan converter.
#include "raster/triangle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "raster/drawable_window.h"
#include "raster/run.h"
#include "tests/core/raster_rules.h"

namespace {

struct vertex {
  int x, y, depth;
};

void draw(const std::array<vertex, 3>& v) {
  draw_triangle(v[0].x, v[0].y, v[0].depth, v[1].x, v[1].y, v[1].depth, v[2].x,
                v[2].y, v[2].depth);
}

// A run of one shade on one row, both end columns included.
struct row_run {
  int y, first, last;
};

struct triangle_case {
  const char* name;
  std::array<vertex, 3> vertices;
  int shade;
  std::vector<row_run> runs;  // every pixel drawn; all others untouched
};

// Written from the window's far edge, as the span cases are: depth F - k
// has shade FS + k wherever the shade rule puts the edge.
constexpr int F = FARTHEST_DEPTH, FS = FARTHEST_SHADE;
// No run drawn by a worked case below starts on the pushed depth.
static_assert(PUSHED_DEPTH != F - 1 && PUSHED_DEPTH != F - 2 &&
              PUSHED_DEPTH != F - 3 && PUSHED_DEPTH != F - 5 &&
              PUSHED_DEPTH != F - 10 && PUSHED_DEPTH != F - 19);

// clang-format off
const triangle_case TRIANGLE_CASES[] = {
    //  name, the three vertices (x, y, depth), shade, runs (y, first, last)
    // The top row holds only the top vertex and draws nothing; the bottom
    // vertex's row is never drawn.
    {"single_top_vertex",        {{{10, 10, F - 5}, {14, 12, F - 5}, {10, 14, F - 5}}}, FS + 5,
     {{11, 10, 12}, {12, 10, 14}, {13, 10, 12}}},
    {"flat_top",                 {{{0, 0, F - 1}, {4, 0, F - 1}, {0, 4, F - 1}}},       FS + 1,
     {{0, 0, 4}, {1, 0, 3}, {2, 0, 2}, {3, 0, 1}}},
    {"flat_bottom",              {{{0, 0, F - 1}, {0, 4, F - 1}, {4, 4, F - 1}}},       FS + 1,
     {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}}},
    // The short edge reaches the middle row a 65536th short of column 10 and
    // goes on from there: row 3 ends at column 9.
    {"short_edge_carried_into_lower_half",
                                 {{{0, 0, F - 10}, {10, 3, F - 10}, {0, 6, F - 10}}},   FS + 10,
     {{1, 0, 3}, {2, 0, 6}, {3, 0, 9}, {4, 0, 6}, {5, 0, 3}}},
    {"all_on_one_row",           {{{5, 5, F - 3}, {9, 5, F - 3}, {20, 5, F - 3}}},      FS + 3, {}},
    {"all_on_one_point",         {{{5, 5, F - 3}, {5, 5, F - 3}, {5, 5, F - 3}}},       FS + 3, {}},
    {"behind_the_window",        {{{0, 0, F + 1}, {4, 0, F + 1}, {0, 4, F + 1}}},       FS, {}},
};
// clang-format on

std::array<vertex, 3> permuted(std::array<vertex, 3> v, int n) {
  std::array<int, 3> order = {0, 1, 2};
  for (int i = 0; i < n; ++i) std::next_permutation(order.begin(), order.end());
  return {v[order[0]], v[order[1]], v[order[2]]};
}

void PrintTo(const triangle_case& c, std::ostream* os) { *os << c.name; }

class TriangleCase : public ::testing::TestWithParam<triangle_case> {};

TEST_P(TriangleCase, DrawsTheseRunsInAnyVertexOrder) {
  const triangle_case& c = GetParam();
  test_blocks want;
  for (const row_run& run : c.runs) {
    for (int x = run.first; x <= run.last; ++x) {
      want.colour[run.y * 320 + x] = uint8_t(c.shade);
      want.depth[run.y * 320 + x] = int8_t(c.shade);
    }
  }
  for (int order = 0; order < 6; ++order) {
    test_blocks blocks;
    blocks.install();
    draw(permuted(c.vertices, order));
    std::string differences = describe_differences(blocks, want);
    EXPECT_TRUE(differences.empty()) << "vertex order " << order << "\n"
                                     << differences;
  }
}

INSTANTIATE_TEST_SUITE_P(Triangle, TriangleCase,
                         ::testing::ValuesIn(TRIANGLE_CASES),
                         [](const auto& info) { return info.param.name; });

TEST(Triangle, FlatTopWithVaryingDepth) {
  test_blocks blocks;
  blocks.install();
  draw({{{10, 20, F - 2}, {30, 20, F - 40}, {20, 30, F - 20}}});

  const int row_20[] = {2,  4,  6,  8,  10, 12, 14, 16, 18, 20, 21,
                        23, 25, 27, 29, 31, 33, 35, 37, 39, 40};
  for (int x = 10; x <= 30; ++x)
    EXPECT_EQ(blocks.colour_at(x, 20), FS + row_20[x - 10])
        << "row 20 column " << x;
  // The long edge's depth step falls short, so row 21 starts at depth
  // floor(F - 3.8) = F - 4: it is the run (11, F - 4) .. (29, F - 38).
  test_blocks row_21;
  span_by_rules(row_21, 11, F - 4, 29, F - 38, 21);
  for (int x = 0; x < 320; ++x)
    EXPECT_EQ(blocks.colour_at(x, 21), row_21.colour_at(x, 21))
        << "row 21 column " << x;
  const int row_29[] = {19, 21, 22};
  for (int x = 19; x <= 21; ++x)
    EXPECT_EQ(blocks.colour_at(x, 29), FS + row_29[x - 19])
        << "row 29 column " << x;
  for (int y : {19, 30})
    for (int x = 0; x < 320; ++x)
      EXPECT_EQ(blocks.colour_at(x, y), 0xC3) << "row " << y << " column " << x;

  test_blocks want;
  triangle_by_rules(want, 10, 20, F - 2, 30, 20, F - 40, 20, 30, F - 20);
  std::string differences = describe_differences(blocks, want);
  EXPECT_TRUE(differences.empty()) << differences;
}

// Random triangles in and around the raster, over random depth entries,
// against the rules restated with 64-bit arithmetic; each in all six vertex
// orders, which must give the same pixels.
TEST(Triangle, RandomTrianglesMatchTheRulesInEveryVertexOrder) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> column(-40, 360), row(-10, 210),
      depth(-130, 60), entry(-128, 127), small(-12, 12), coin(0, 2);
  test_blocks start;
  for (int i = 0; i < RASTER_BYTES; ++i) start.depth[i] = int8_t(entry(random));
  for (int n = 0; n < 300; ++n) {
    std::array<vertex, 3> v;
    for (vertex& p : v) p = {column(random), row(random), depth(random)};
    if (coin(random) == 0) {
      // Small triangles, with shared rows, have the least exact steps.
      for (int i = 1; i < 3; ++i)
        v[i] = {v[0].x + small(random), v[0].y + small(random) / 3,
                v[0].depth + small(random)};
    }
    test_blocks want = start;
    triangle_by_rules(want, v[0].x, v[0].y, v[0].depth, v[1].x, v[1].y,
                      v[1].depth, v[2].x, v[2].y, v[2].depth);
    for (int order = 0; order < 6; ++order) {
      test_blocks blocks = start;
      blocks.install();
      draw(permuted(v, order));
      std::string differences = describe_differences(blocks, want);
      ASSERT_TRUE(differences.empty())
          << "triangle (" << v[0].x << "," << v[0].y << "," << v[0].depth
          << ") (" << v[1].x << "," << v[1].y << "," << v[1].depth << ") ("
          << v[2].x << "," << v[2].y << "," << v[2].depth << "), order "
          << order << "\n"
          << differences;
    }
  }
}

}  // namespace
