// Rotation and projection of the cube's corners.
#include "geometry/transform.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "driver/scene.h"
#include "geometry/cube.h"

namespace {

// Checks where the cube's eight corners land on the screen, and at what depth, as yaw and pitch
// change. The fixture builds a fresh scene for each test, writes the angles into its view and
// calls project_scene, whose results the tests read from the shared arrays screen_x, screen_y and
// screen_depth. Those arrays hold the latest projection only, so each set of expectations has to
// follow its own call.
struct corner {
  int x, y, depth;
};

class Transform : public ::testing::Test {
 protected:
  void SetUp() override { build_scene(cube); }

  corner project(int yaw, int pitch, int i) {
    transform(yaw, pitch);
    return {screen_x[i], screen_y[i], screen_depth[i]};
  }

  // The program's own view, turned.
  void transform(int yaw, int pitch) {
    // Angles count 256 steps to a turn and are cut to a byte here, so 64 is a quarter turn and 256
    // would wrap to 0.
    cube.view.yaw = uint8_t(yaw);
    cube.view.pitch = uint8_t(pitch);
    project_scene(cube);
  }

  scene cube;
};

struct orientation_case {
  const char* name;
  int yaw, pitch;
  corner corners[8];
};

// Worked for corner 0 at rest: x is 50 and depth 50 - 28 = 22, so the divisor is 22 + 256 = 278
// and the column 50 * 256 / 278 + 160 = 206.
const orientation_case ORIENTATIONS[] = {
    {"rest",
     0,
     0,
     {{206, 54, 22},
      {231, 29, -78},
      {231, 171, -78},
      {206, 146, 22},
      {114, 146, 22},
      {114, 54, 22},
      {89, 29, -78},
      {89, 171, -78}}},
    {"yaw_quarter_turn",
     64,
     0,
     {{231, 29, -78},
      {89, 29, -78},
      {89, 171, -78},
      {231, 171, -78},
      {206, 146, 22},
      {206, 54, 22},
      {114, 54, 22},
      {114, 146, 22}}},
    // Not a mirror image of the rest position: cos_table[128] is -255.
    {"yaw_half_turn",
     128,
     0,
     {{89, 29, -78},
      {114, 54, 21},
      {114, 146, 21},
      {89, 171, -78},
      {230, 171, -78},
      {230, 29, -78},
      {205, 54, 21},
      {205, 146, 21}}},
    {"pitch_half_turn",
     0,
     128,
     {{231, 171, -78},
      {206, 146, 21},
      {206, 55, 21},
      {231, 30, -78},
      {89, 30, -78},
      {89, 171, -78},
      {114, 146, 21},
      {114, 55, 21}}},
    {"yaw_and_pitch_eighth_turn",
     32,
     32,
     {{228, 66, 7},
      {160, -2, -43},
      {160, 75, -114},
      {253, 148, -64},
      {160, 189, -14},
      {160, 112, 56},
      {91, 66, 7},
      {66, 148, -64}}},
};

TEST_F(Transform, ProjectedCornersOfTheTabledOrientations) {
  for (const orientation_case& c : ORIENTATIONS) {
    SCOPED_TRACE(c.name);
    transform(c.yaw, c.pitch);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(screen_x[i], c.corners[i].x) << "corner " << i;
      EXPECT_EQ(screen_y[i], c.corners[i].y) << "corner " << i;
      EXPECT_EQ(screen_depth[i], c.corners[i].depth) << "corner " << i;
    }
  }
}

// Six of these values are the bounds that RangesOverAllOrientations expects, each tied to an
// orientation and a corner that reach it, so a failure there can be followed up in a single
// projection.
TEST_F(Transform, ExtremeCorners) {
  // Largest and smallest screen y, screen x and depth over all orientations.
  corner lowest = project(28, 179, 1);
  EXPECT_EQ(lowest.x, 167);
  EXPECT_EQ(lowest.y, 206);
  EXPECT_EQ(lowest.depth, -54);
  corner highest = project(28, 22, 1);
  EXPECT_EQ(highest.x, 168);
  EXPECT_EQ(highest.y, -5);
  EXPECT_EQ(highest.depth, -64);
  EXPECT_EQ(project(28, 66, 3).x, 261);
  EXPECT_EQ(project(28, 50, 7).x, 58);
  EXPECT_EQ(project(28, 21, 2).depth, -115);
  EXPECT_EQ(project(28, 99, 1).depth, 58);
}

// The rounding of every shift and division shows in these bounds.
TEST_F(Transform, RangesOverAllOrientations) {
  // The starting values lie beyond the expected bounds on the far side, so the first corner
  // replaces them all.
  int min_x = 1000, max_x = -1000, min_y = 1000, max_y = -1000;
  int min_depth = 1000, max_depth = -1000;
  for (int yaw = 0; yaw < 256; ++yaw) {
    for (int pitch = 0; pitch < 256; ++pitch) {
      transform(yaw, pitch);
      for (int i = 0; i < 8; ++i) {
        min_x = std::min<int>(min_x, screen_x[i]);
        max_x = std::max<int>(max_x, screen_x[i]);
        min_y = std::min<int>(min_y, screen_y[i]);
        max_y = std::max<int>(max_y, screen_y[i]);
        min_depth = std::min<int>(min_depth, screen_depth[i]);
        max_depth = std::max<int>(max_depth, screen_depth[i]);
      }
    }
  }
  EXPECT_EQ(min_x, 58);
  EXPECT_EQ(max_x, 261);
  EXPECT_EQ(min_y, -5);
  EXPECT_EQ(max_y, 206);
  EXPECT_EQ(min_depth, -115);
  EXPECT_EQ(max_depth, 58);
}

TEST_F(Transform, OffsetsAreAddedBeforeProjection) {
  // Corner 0 at rest with the cube moved: x 50 + 10, y 50 - 20, depth
  // 50 - 28 + 6 = 28, divisor 284.
  cube.view = view_state{0, 0, 0, 10, -20, -22};
  project_scene(cube);
  EXPECT_EQ(screen_x[0], 60 * 256 / 284 + 160);
  // Integer division drops the fraction toward zero: -7680 / 284 gives -27 and row 73, where
  // rounding down would give 72.
  EXPECT_EQ(screen_y[0], -30 * 256 / 284 + 100);
  EXPECT_EQ(screen_depth[0], 28);
}

}  // namespace
