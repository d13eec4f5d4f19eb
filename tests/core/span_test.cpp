// The depth-tested span filler.
#include "raster/span.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/core/raster_rules.h"

namespace {

constexpr int UNTOUCHED = -1;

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
    {"unit_step",                           10,   -3,   14,   -7,  50,  10, {3, 4, 5, 6, 7}},
    // -2 * 65536 / 3 truncated toward zero, not floored.
    {"falling_truncated_step",              20,   -1,   23,   -3,   7,  20, {1, 2, 3, 3}},
    // The right end falls short of depth2 on the side of depth1: 2, not 1.
    {"rising_truncated_step",               20,   -3,   23,   -1,   7,  20, {3, 3, 2, 2}},
    {"rising_ends_exchanged",               23,   -1,   20,   -3,   7,  20, {3, 3, 2, 2}},
    {"equal_depths",                        30,   -9,   34,   -9,   3,  30, {9, 9, 9, 9, 9}},
    // A left end at depth 0 is moved to depth 1, changing the step too.
    {"left_end_at_depth_0",                  5,    0,    8,   -3,   9,   5, {UNTOUCHED, 1, 2, 3}},
    {"left_end_at_depth_0_given_second",     8,   -3,    5,    0,   9,   5, {UNTOUCHED, 1, 2, 3}},
    {"right_end_at_depth_0",                 5,   -3,    8,    0,   9,   5, {3, 2, 1, 0}},
    {"right_end_at_depth_0_given_first",     8,    0,    5,   -3,   9,   5, {3, 2, 1, 0}},
    // Depth 0 at the end given first but right after ordering is drawn.
    {"right_end_at_depth_0_exact_step",      8,    0,    4,   -8,   9,   4, {8, 6, 4, 2, 0}},
    {"both_ends_at_depth_0",                 5,    0,    8,    0,   9,   5, {UNTOUCHED, 0, 0, 0}},
    // Shades below 0 (behind the depth-0 plane) are not drawn.
    {"crossing_depth_0_plane",               0,    2,    3,   -2,  11,   0, {UNTOUCHED, 0, 1, 2}},
    {"rising_through_depth_0_plane",        40,   -2,   44,    2,  11,  40, {2, 1, 0, UNTOUCHED, UNTOUCHED}},
    // Shades above 127 (nearer than depth -127) are not drawn either.
    {"crossing_nearest_depth",               0, -126,    3, -129,  12,   0, {126, 127, UNTOUCHED, UNTOUCHED}},
    {"equal_columns",                        7,   -5,    7,   -9,  13,   7, {UNTOUCHED}},
    {"negative_equal_columns",              -7,   -5,   -7,   -9,  13,   0, {}},
    {"whole_row",                            0, -127,  319, -127, 199,   0, std::vector<int>(320, 127)},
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
  blocks.depth[320 + 3] = 6;
  blocks.depth[320 + 4] = 5;
  blocks.depth[320 + 5] = 4;
  blocks.install();
  draw_span(3, -5, 5, -5, 1);
  EXPECT_EQ(blocks.depth_at(3, 1), 6);
  EXPECT_EQ(blocks.colour_at(3, 1), 0xC3) << "kept pixel's colour changed";
  for (int x : {4, 5}) {
    EXPECT_EQ(blocks.depth_at(x, 1), 5) << "column " << x;
    EXPECT_EQ(blocks.colour_at(x, 1), 5) << "column " << x;
  }
}

TEST(SpanDepthTest, ExtremeShadesAgainstExtremeEntries) {
  // Shade 0 goes over both empty values; shade 127 over any entry.
  for (int8_t entry : {int8_t(-127), int8_t(-1), int8_t(-128)}) {
    test_blocks blocks(0xC3, entry);
    blocks.install();
    draw_span(0, 0, 1, 0, 0);  // left end moved behind; right end shade 0
    EXPECT_EQ(blocks.depth_at(1, 0), 0) << "entry " << int(entry);
    EXPECT_EQ(blocks.colour_at(1, 0), 0) << "entry " << int(entry);
  }
  for (int8_t entry : {int8_t(-128), int8_t(0), int8_t(126), int8_t(127)}) {
    test_blocks blocks(0xC3, entry);
    blocks.install();
    draw_span(0, -127, 1, -127, 0);
    EXPECT_EQ(blocks.depth_at(0, 0), 127) << "entry " << int(entry);
    EXPECT_EQ(blocks.colour_at(1, 0), 127) << "entry " << int(entry);
  }
  test_blocks blocks(0xC3, 1);
  blocks.install();
  draw_span(0, 0, 1, 0, 0);
  EXPECT_EQ(blocks.depth_at(1, 0), 1) << "shade 0 drawn over an entry of 1";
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
      {-3, 0, 6, -9, 3},          {6, -9, -3, 0, 3},  // depth 0 left end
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
