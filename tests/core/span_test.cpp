// The depth-tested span filler.
#include "raster/span.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "raster/drawable_window.h"
#include "raster/run.h"
#include "tests/core/raster_rules.h"

namespace {

constexpr int UNTOUCHED = -1;

// The cases are written from the window's edges and the pushed depth, so
// that they hold wherever the shade rule puts them: depth F - k has shade
// FS + k, depth N + k shade NS - k. A left end at P is pushed to P + 1,
// where the window may or may not reach: those cases give the floors
// through `shade_at`.
constexpr int F = FARTHEST_DEPTH, N = NEAREST_DEPTH, P = PUSHED_DEPTH;
constexpr int FS = FARTHEST_SHADE, NS = NEAREST_SHADE;
// The far edge's cases put no left end on P.
static_assert(P != F - 1 && P != F - 2 && P != F - 3 && P != F - 9 &&
              P != F + 2);

// The shade of a pixel whose depth has this floor, or UNTOUCHED.
constexpr int shade_at(int floor) {
  const int shade = shade_of_floor(int16_t(floor));
  return in_drawable_window(int16_t(shade)) ? shade : UNTOUCHED;
}

struct span_case {
  const char* name;
  int x1, depth1, x2, depth2, y;
  int first;                // column of the first entry of `shades`
  std::vector<int> shades;  // UNTOUCHED where nothing is written
};

// Every case starts from an empty raster (depth 0x81).
// clang-format off
const span_case SPAN_CASES[] = {
    //  name                                x1  depth1  x2  depth2  y  first  shades
    {"unit_step",                           10,  F - 3, 14,  F - 7, 50,  10, {FS + 3, FS + 4, FS + 5, FS + 6, FS + 7}},
    // -2 * 65536 / 3 truncated toward zero, not floored.
    {"falling_truncated_step",              20,  F - 1, 23,  F - 3,  7,  20, {FS + 1, FS + 2, FS + 3, FS + 3}},
    // The right end falls short of depth2 on the side of depth1: FS + 2,
    // not FS + 1.
    {"rising_truncated_step",               20,  F - 3, 23,  F - 1,  7,  20, {FS + 3, FS + 3, FS + 2, FS + 2}},
    {"rising_ends_exchanged",               23,  F - 1, 20,  F - 3,  7,  20, {FS + 3, FS + 3, FS + 2, FS + 2}},
    {"equal_depths",                        30,  F - 9, 34,  F - 9,  3,  30, std::vector<int>(5, FS + 9)},
    // A left end at the pushed depth is moved behind it, changing the step
    // too: -4 * 65536 / 3 from P + 1.
    {"left_end_pushed",                      5,  P,      8,  P - 3,  9,   5, {shade_at(P + 1), shade_at(P - 1), shade_at(P - 2), shade_at(P - 3)}},
    {"left_end_pushed_given_second",         8,  P - 3,  5,  P,      9,   5, {shade_at(P + 1), shade_at(P - 1), shade_at(P - 2), shade_at(P - 3)}},
    // A right end at the pushed depth is not.
    {"right_end_at_pushed_depth",            5,  P - 3,  8,  P,      9,   5, {shade_at(P - 3), shade_at(P - 2), shade_at(P - 1), shade_at(P)}},
    {"right_end_at_pushed_depth_given_first", 8, P,      5,  P - 3,  9,   5, {shade_at(P - 3), shade_at(P - 2), shade_at(P - 1), shade_at(P)}},
    // The pushed depth at the end given first but right after ordering.
    {"right_end_at_pushed_depth_exact_step", 8,  P,      4,  P - 8,  9,   4, {shade_at(P - 8), shade_at(P - 6), shade_at(P - 4), shade_at(P - 2), shade_at(P)}},
    {"both_ends_at_pushed_depth",            5,  P,      8,  P,      9,   5, {shade_at(P + 1), shade_at(P), shade_at(P), shade_at(P)}},
    // Depths behind the window's far edge (shades below FS) are not drawn.
    {"crossing_far_edge",                    0,  F + 2,  3,  F - 2, 11,   0, {UNTOUCHED, FS, FS + 1, FS + 2}},
    {"rising_through_far_edge",             40,  F - 2, 44,  F + 2, 11,  40, {FS + 2, FS + 1, FS, UNTOUCHED, UNTOUCHED}},
    // Nor depths nearer than its near edge (shades above NS).
    {"crossing_near_edge",                   0,  N + 1,  3,  N - 2, 12,   0, {NS - 1, NS, UNTOUCHED, UNTOUCHED}},
    {"equal_columns",                        7,  F - 5,  7,  F - 9, 13,   7, {UNTOUCHED}},
    {"negative_equal_columns",              -7,  F - 5, -7,  F - 9, 13,   0, {}},
    {"whole_row",                            0,  N,    319,  N,    199,   0, std::vector<int>(320, NS)},
};
// clang-format on

void PrintTo(const span_case& c, std::ostream* os) { *os << c.name; }

class SpanCase : public ::testing::TestWithParam<span_case> {};

TEST_P(SpanCase, WritesTheseShadesAndNothingElse) {
  const span_case& c = GetParam();
  test_blocks blocks, want;
  for (size_t i = 0; i < c.shades.size(); ++i) {
    if (c.shades[i] == UNTOUCHED) continue;
    int offset = c.y * 320 + c.first + int(i);
    want.colour[offset] = uint8_t(c.shades[i]);
    want.depth[offset] = int8_t(c.shades[i]);
  }
  blocks.install();
  draw_span(c.x1, c.depth1, c.x2, c.depth2, c.y);
  std::string differences = describe_differences(blocks, want);
  EXPECT_TRUE(differences.empty()) << differences;
}

INSTANTIATE_TEST_SUITE_P(Span, SpanCase, ::testing::ValuesIn(SPAN_CASES),
                         [](const auto& info) { return info.param.name; });

TEST(SpanDepthTest, AnEqualEntryIsOverwrittenAGreaterOneIsKept) {
  test_blocks blocks;
  blocks.depth[320 + 3] = FS + 6;
  blocks.depth[320 + 4] = FS + 5;
  blocks.depth[320 + 5] = FS + 4;
  blocks.install();
  draw_span(3, F - 5, 5, F - 5, 1);
  EXPECT_EQ(blocks.depth_at(3, 1), FS + 6);
  EXPECT_EQ(blocks.colour_at(3, 1), 0xC3) << "kept pixel's colour changed";
  for (int x : {4, 5}) {
    EXPECT_EQ(blocks.depth_at(x, 1), FS + 5) << "column " << x;
    EXPECT_EQ(blocks.colour_at(x, 1), FS + 5) << "column " << x;
  }
}

TEST(SpanDepthTest, ExtremeShadesAgainstExtremeEntries) {
  // The far shade goes over both empty values; the near one over any entry.
  // (Where the far edge is the pushed depth the left end is moved behind
  // it; the right end has the far shade either way.)
  for (int8_t entry : {int8_t(-127), int8_t(-1), int8_t(-128)}) {
    test_blocks blocks(0xC3, entry);
    blocks.install();
    draw_span(0, F, 1, F, 0);
    EXPECT_EQ(blocks.depth_at(1, 0), FS) << "entry " << int(entry);
    EXPECT_EQ(blocks.colour_at(1, 0), FS) << "entry " << int(entry);
  }
  for (int8_t entry : {int8_t(-128), int8_t(0), int8_t(126), int8_t(127)}) {
    test_blocks blocks(0xC3, entry);
    blocks.install();
    draw_span(0, N, 1, N, 0);
    EXPECT_EQ(blocks.depth_at(0, 0), NS) << "entry " << int(entry);
    EXPECT_EQ(blocks.colour_at(1, 0), NS) << "entry " << int(entry);
  }
  test_blocks blocks(0xC3, FS + 1);
  blocks.install();
  draw_span(0, F, 1, F, 0);
  EXPECT_EQ(blocks.depth_at(1, 0), FS + 1)
      << "the far shade drawn over an entry one nearer";
}

// Runs for rows off the raster write nothing at all: with a 16-bit offset
// they would land in the tails or, from row 205 on, wrap onto row 0.
TEST(SpanOffRaster, RowsOutsideTheRasterAreDiscarded) {
  for (int y : {-32768, -6, -5, -1, 200, 204, 205, 206, 32767}) {
    test_blocks blocks, want;
    blocks.install();
    draw_span(0, -50, 319, -20, int16_t(y));
    std::string differences = describe_differences(blocks, want);
    EXPECT_TRUE(differences.empty()) << "row " << y << "\n" << differences;
  }
}

TEST(SpanOffRaster, RunsWhollyBesideTheRasterAreDiscarded) {
  struct run {
    int x1, x2;
  };
  for (run r : {run{-20, -1}, run{-32768, -300}, run{320, 400}, run{320, 32767},
                run{32767, 330}}) {
    test_blocks blocks, want;
    blocks.install();
    draw_span(int16_t(r.x1), -40, int16_t(r.x2), -30, 100);
    std::string differences = describe_differences(blocks, want);
    EXPECT_TRUE(differences.empty())
        << "columns " << r.x1 << ".." << r.x2 << "\n"
        << differences;
  }
}

// A run that crosses the left or right border keeps, on the raster, exactly
// the shades the same run has when drawn shifted fully onto the raster:
// the columns are narrowed, the interpolation is not restarted.
TEST(SpanOffRaster, ClippedRunKeepsTheDepthsOfTheWholeRun) {
  struct run {
    int x1, depth1, x2, depth2, shift;
  };
  const run runs[] = {
      {-5, -10, 5, -20, 10},      {-7, -3, 5, -40, 20},
      {-3, P, 6, P - 9, 3},       {6, P - 9, -3, P, 3},  // pushed left end
      {-100, 5, 60, -90, 150},    {-1, -60, 200, -1, 1},
      {300, -10, 340, -50, -100}, {310, -90, 319 + 77, -3, -200},
      {-50, -100, 400, -10, 0},  // both borders; no shifted twin
  };
  for (const run& r : runs) {
    SCOPED_TRACE(::testing::Message() << "run " << r.x1 << "," << r.depth1
                                      << " .. " << r.x2 << "," << r.depth2);
    test_blocks clipped, shifted, reference;
    clipped.install();
    draw_span(r.x1, r.depth1, r.x2, r.depth2, 20);
    span_by_rules(reference, r.x1, r.depth1, r.x2, r.depth2, 20);
    std::string differences = describe_differences(clipped, reference);
    EXPECT_TRUE(differences.empty()) << differences;
    if (r.shift == 0) continue;
    shifted.install();
    draw_span(r.x1 + r.shift, r.depth1, r.x2 + r.shift, r.depth2, 20);
    int left = std::max(std::min(r.x1, r.x2), 0);
    int right = std::min(std::max(r.x1, r.x2), 319);
    for (int x = left; x <= right; ++x) {
      EXPECT_EQ(clipped.depth_at(x, 20), shifted.depth_at(x + r.shift, 20))
          << "column " << x;
      EXPECT_EQ(clipped.colour_at(x, 20), shifted.colour_at(x + r.shift, 20))
          << "column " << x;
    }
  }
}

// Random runs, on and off the raster, over random depth entries, against
// the rules restated with 64-bit arithmetic. Tails included: they must stay.
TEST(SpanReference, RandomRunsMatchTheRules) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> column(-400, 720), row(-12, 212),
      depth(-150, 150), entry(-128, 127), length(0, 40), coin(0, 3);
  for (int round = 0; round < 40; ++round) {
    test_blocks blocks, want;
    for (int i = 0; i < RASTER_BYTES; ++i)
      blocks.depth[i] = want.depth[i] = int8_t(entry(random));
    blocks.install();
    for (int n = 0; n < 300; ++n) {
      int x1 = column(random), y = row(random);
      // Mostly short runs, which have the steepest and least exact steps.
      int x2 = coin(random) == 0 ? column(random) : x1 + length(random) - 20;
      int d1 = depth(random), d2 = depth(random);
      if (coin(random) == 0) d1 = 0;
      draw_span(x1, d1, x2, d2, y);
      span_by_rules(want, x1, d1, x2, d2, y);
    }
    std::string differences = describe_differences(blocks, want);
    ASSERT_TRUE(differences.empty()) << "round " << round << "\n"
                                     << differences;
  }
}

}  // namespace
