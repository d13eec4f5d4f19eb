// The x86 paths draw exactly what the plain walk and draw_span draw, in
// groups of 16 columns (SSE2) and of 32 (AVX2, where the processor has it):
// on random runs and triangles, inside the ranges the cube produces and far
// beyond them, over any prior buffer contents, and on every frame of the
// cube.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "display/buffers.h"
#include "display/raster.h"
#include "driver/draw_cube.h"
#include "driver/scene.h"
#include "raster/span.h"
#include "raster/triangle.h"
#include "raster/x86/choice.h"
#include "tests/support/blocks.h"

namespace {

// The group widths that the rows can be drawn in.
constexpr int16_t GROUP_WIDTHS[] = {16, 32};

// Makes triangles draw groups of `columns` for the life of a test and gives
// them back their own choice (the widest the processor runs) afterwards.
class group_width {
 public:
  explicit group_width(int16_t columns) : taken_(take(columns)) {}
  ~group_width() {
    if (!take(32)) take(16);
  }
  group_width(const group_width&) = delete;
  group_width& operator=(const group_width&) = delete;
  bool taken() const { return taken_; }

 private:
  static bool take(int16_t columns) { return set_span_group_width(columns); }
  bool taken_;
};

#define TAKE_GROUP_WIDTH(columns)                                 \
  group_width width_taken(columns);                               \
  if (!width_taken.taken())                                       \
  GTEST_SKIP() << "this processor has no groups of " << (columns) \
               << " columns here"

// The plain rasterizer, whatever the build.
constexpr auto draw_triangle_plain =
    draw_triangle_by<walk_triangle_rows<draw_span>>;

// One triangle (three corners of column, row and depth) drawn into each
// pair, by draw_triangle and by the plain rasterizer.
void draw_triangle_in_both(test_blocks& wide, test_blocks& reference,
                           const int16_t* v) {
  wide.install();
  draw_triangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
  reference.install();
  draw_triangle_plain(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

// One run drawn by the fast path: a triangle whose only row is the run,
// from (x1, depth1) on the long edge to (x2, depth2) on the short one.
void draw_run_as_triangle(int16_t x1, int16_t depth1, int16_t x2,
                          int16_t depth2, int16_t y) {
  draw_triangle(x1, y, depth1, x2, y, depth2, x1, int16_t(y + 1), depth1);
}

struct value_range {
  int low, high;
  int pick(std::mt19937& random) const {
    return std::uniform_int_distribution<int>(low, high)(random);
  }
};

constexpr value_range ANY{-32768, 32767};

// Where runs and triangles are drawn from.
struct input_ranges {
  const char* name;
  value_range column, row, depth;
  // Prior depth entries: the empty values and drawn shades only, or any byte.
  bool any_prior_depth;
};

const input_ranges RANGES[] = {
    // What the cube produces: columns 58..261, rows -5..206, depths
    // -115..58, over empty or already drawn entries.
    {"cube", {58, 261}, {-5, 206}, {-115, 58}, false},
    // Runs that cross the drawable window and the edges of the raster.
    {"raster_edges", {-40, 360}, {-3, 202}, {-300, 300}, true},
    // Anything 16 bits can hold.
    {"anything", ANY, ANY, ANY, true},
    // Any depths on the raster, where the running depth wraps.
    {"raster_any_depth", {-20, 340}, {0, 199}, ANY, true},
};

void PrintTo(const input_ranges& r, std::ostream* out) { *out << r.name; }

class SpanEquality
    : public ::testing::TestWithParam<std::tuple<int16_t, input_ranges>> {
 protected:
  static const input_ranges& ranges() { return std::get<1>(GetParam()); }

  // Prior contents for one round: random bytes, or for the cube's range
  // the empty values and shades a frame leaves.
  void prepare(test_blocks& a, test_blocks& b, std::mt19937& random) {
    fill_randomly(a, b, random);
    if (ranges().any_prior_depth) return;
    const int8_t empty = random() % 2 ? int8_t(-127) : int8_t(-1);
    for (size_t i = 0; i < BLOCK_BYTES; ++i)
      a.depth[i] = b.depth[i] = random() % 4 ? empty : int8_t(random() % 128);
  }
};

TEST_P(SpanEquality, RandomRunsDrawTheSamePixels) {
  TAKE_GROUP_WIDTH(std::get<0>(GetParam()));
  const input_ranges& r = ranges();
  std::mt19937 random(20241222);
  test_blocks wide, reference;
  for (int round = 0; round < 200; ++round) {
    prepare(wide, reference, random);
    for (int run = 0; run < 100; ++run) {
      int16_t x1 = int16_t(r.column.pick(random));
      int16_t x2 = int16_t(r.column.pick(random));
      // Short runs too, where the groups of columns end.
      if (run % 3 == 0) x2 = int16_t(x1 + int(random() % 40) - 20);
      int16_t depth1 = int16_t(r.depth.pick(random));
      int16_t depth2 = int16_t(r.depth.pick(random));
      // Its row and the next are the triangle's.
      int16_t y = int16_t(std::min(r.row.pick(random), 32766));
      wide.install();
      draw_run_as_triangle(x1, depth1, x2, depth2, y);
      reference.install();
      draw_span(x1, depth1, x2, depth2, y);
      std::string difference = describe_differences(wide, reference);
      ASSERT_EQ(difference, "")
          << "round " << round << ", after the run (" << x1 << ", " << depth1
          << ", " << x2 << ", " << depth2 << ", " << y << ")";
    }
  }
}

TEST_P(SpanEquality, RandomTrianglesDrawTheSamePixels) {
  TAKE_GROUP_WIDTH(std::get<0>(GetParam()));
  const input_ranges& r = ranges();
  std::mt19937 random(1222);
  test_blocks wide, reference;
  for (int round = 0; round < 100; ++round) {
    prepare(wide, reference, random);
    for (int triangle = 0; triangle < 12; ++triangle) {
      int16_t v[9];
      for (int corner = 0; corner < 3; ++corner) {
        v[3 * corner] = int16_t(r.column.pick(random));
        v[3 * corner + 1] = int16_t(r.row.pick(random));
        v[3 * corner + 2] = int16_t(r.depth.pick(random));
      }
      draw_triangle_in_both(wide, reference, v);
      std::string difference = describe_differences(wide, reference);
      ASSERT_EQ(difference, "")
          << "round " << round << ", after the triangle (" << v[0] << ", "
          << v[1] << ", " << v[2] << "), (" << v[3] << ", " << v[4] << ", "
          << v[5] << "), (" << v[6] << ", " << v[7] << ", " << v[8] << ")";
    }
  }
}

// Triangles at the edges of the row set-up arithmetic: the first row of
// each flat-topped one runs exactly between its two upper corners.
struct triangle_case {
  const char* what;
  int16_t v[9];
};

const triangle_case EXTREME_TRIANGLES[] = {
    {"depth difference wrapping to -32768 over a width wrapping to -1",
     {-32768, 50, 32767, 32767, 50, -1, 0, 120, 0}},
    {"depth difference 255", {10, 20, -200, 300, 20, 55, 150, 90, -80}},
    {"depth difference 256", {10, 30, -200, 300, 30, 56, 150, 95, -80}},
    {"depth difference -255", {10, 40, 55, 300, 40, -200, 150, 99, -80}},
    {"depth difference -256", {10, 45, 56, 300, 45, -200, 150, 99, -80}},
    {"steepest depths over one column",
     {100, 70, -32768, 101, 70, 32767, 100, 140, -5}},
    {"steep depths over three columns, a step single precision rounds",
     {100, 75, -32000, 103, 75, 767, 100, 140, -5}},
    {"left end on the depth-0 plane", {5, 60, 0, 200, 60, -100, 90, 150, -20}},
    {"both ends behind the window over a width wrapping to 16 bits, its "
     "depth brought into the window on the raster",
     {-32000, 100, 1, 1000, 100, 100, 0, 140, 1}},
    {"taller than the raster, middle corner above it",
     {-100, -300, -50, 400, 500, 20, 160, -250, -90}},
    {"taller than the raster, middle corner below it",
     {50, -20, -10, 250, 450, -100, 300, 210, -60}},
    {"rows from the top of the 16-bit range",
     {20, -32768, -40, 300, 32767, -60, 160, 100, -50}},
};

class ExtremeTriangles : public ::testing::TestWithParam<int16_t> {};

TEST_P(ExtremeTriangles, DrawTheSamePixels) {
  TAKE_GROUP_WIDTH(GetParam());
  std::mt19937 random(99);
  test_blocks wide, reference;
  for (const triangle_case& t : EXTREME_TRIANGLES) {
    fill_randomly(wide, reference, random);
    draw_triangle_in_both(wide, reference, t.v);
    EXPECT_EQ(describe_differences(wide, reference), "") << t.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, ExtremeTriangles,
                         ::testing::ValuesIn(GROUP_WIDTHS));

INSTANTIATE_TEST_SUITE_P(Ranges, SpanEquality,
                         ::testing::Combine(::testing::ValuesIn(GROUP_WIDTHS),
                                            ::testing::ValuesIn(RANGES)),
                         [](const auto& info) {
                           return "groups_of_" +
                                  std::to_string(std::get<0>(info.param)) +
                                  "_" + std::get<1>(info.param).name;
                         });

// Runs of every length from every column of the last row, where a group of
// columns reaches past the raster into the tail of the block.
class SpanEqualityAtTheEnd : public ::testing::TestWithParam<int16_t> {};

TEST_P(SpanEqualityAtTheEnd, RunsEndingOnTheLastRow) {
  TAKE_GROUP_WIDTH(GetParam());
  test_blocks wide, reference;
  std::mt19937 random(7);
  fill_randomly(wide, reference, random);
  for (int first = 280; first < 320; ++first) {
    for (int last = first + 1; last < 340; ++last) {
      int16_t depth1 = int16_t(int(random() % 140) - 130);
      int16_t depth2 = int16_t(int(random() % 140) - 130);
      wide.install();
      draw_run_as_triangle(int16_t(first), depth1, int16_t(last), depth2, 199);
      reference.install();
      draw_span(int16_t(first), depth1, int16_t(last), depth2, 199);
    }
  }
  EXPECT_EQ(describe_differences(wide, reference), "");
}

INSTANTIATE_TEST_SUITE_P(Groups, SpanEqualityAtTheEnd,
                         ::testing::ValuesIn(GROUP_WIDTHS));

// The program's frames: tables, model and view as the program sets them up.
// The parameter is the group width and, for the sweep, its part.
class CubeFrames : public ::testing::TestWithParam<std::tuple<int16_t, int>> {
 protected:
  scene cube;
  test_blocks wide, reference;

  void SetUp() override {
    build_scene(cube);
    for (test_blocks* pair : {&wide, &reference}) {
      pair->install();
      fill_blocks_for_start();
    }
  }

  // Draws one orientation into both pairs and says where they differ.
  std::string compare_frame(uint8_t yaw, uint8_t pitch) {
    cube.view.yaw = yaw;
    cube.view.pitch = pitch;
    project_scene(cube);
    wide.install();
    draw_cube();
    reference.install();
    draw_cube_with<draw_triangle_plain>();
    return describe_differences(wide, reference);
  }

  // The clears of the frame loop.
  void clear_both() {
    for (test_blocks* pair : {&wide, &reference}) {
      pair->install();
      fill_buffer(back_buffer, cube.clear_colour);
      fill_buffer(depth_buffer, EMPTY_DEPTH);
    }
  }
};

constexpr int SWEEP_PARTS = 8;
constexpr int ORIENTATIONS = 65536;

// Every orientation, drawn over what the frame loop leaves (colour 0, depth
// 0x81), in parts that ctest can run side by side.
TEST_P(CubeFrames, EveryOrientationDrawsTheSameFrame) {
  TAKE_GROUP_WIDTH(std::get<0>(GetParam()));
  const int part = std::get<1>(GetParam());
  clear_both();
  for (int orientation = part; orientation < ORIENTATIONS;
       orientation += SWEEP_PARTS) {
    uint8_t yaw = uint8_t(orientation >> 8), pitch = uint8_t(orientation);
    std::string difference = compare_frame(yaw, pitch);
    ASSERT_EQ(difference, "") << "yaw " << int(yaw) << ", pitch " << int(pitch);
    clear_both();
  }
}

INSTANTIATE_TEST_SUITE_P(Sweep, CubeFrames,
                         ::testing::Combine(::testing::ValuesIn(GROUP_WIDTHS),
                                            ::testing::Range(0, SWEEP_PARTS)));

// Some first frames, over the start fill (colour and depth 0xFF).
class FirstCubeFrames : public CubeFrames {};

TEST_P(FirstCubeFrames, DrawTheSame) {
  TAKE_GROUP_WIDTH(std::get<0>(GetParam()));
  for (int orientation = 0; orientation < ORIENTATIONS; orientation += 257) {
    SetUp();
    uint8_t yaw = uint8_t(orientation >> 8), pitch = uint8_t(orientation);
    std::string difference = compare_frame(yaw, pitch);
    ASSERT_EQ(difference, "") << "yaw " << int(yaw) << ", pitch " << int(pitch);
  }
}

INSTANTIATE_TEST_SUITE_P(Start, FirstCubeFrames,
                         ::testing::Combine(::testing::ValuesIn(GROUP_WIDTHS),
                                            ::testing::Values(0)));

}  // namespace
