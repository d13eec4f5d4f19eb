// The DOS build draws the cube's triangles nearest first. Every
// orientation's frame, colour and depth blocks with their tails, must be the
// one the table's order draws, over the frame loop's clears and over the
// start fill.
#include "driver/face_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "display/buffers.h"
#include "driver/draw_cube.h"
#include "driver/scene.h"
#include "raster/triangle.h"
#include "tests/support/blocks.h"

namespace {

constexpr int SWEEP_PARTS = 8;
constexpr int ORIENTATIONS = 65536;

class NearestFirst : public ::testing::TestWithParam<int> {
 protected:
  scene cube;
  test_blocks table, nearest;

  void SetUp() override {
    build_scene(cube);
    for (test_blocks* pair : {&table, &nearest}) {
      pair->install();
      fill_blocks_for_start();
    }
  }

  // Draws one orientation in both orders and says where the frames differ.
  std::string compare_frame(int orientation) {
    cube.view.yaw = uint8_t(orientation >> 8);
    cube.view.pitch = uint8_t(orientation);
    project_scene(cube);
    uint8_t order[CUBE_TRIANGLES];
    nearest_first(order);
    uint8_t rows[CUBE_TRIANGLES];
    std::copy(order, order + CUBE_TRIANGLES, rows);
    std::sort(rows, rows + CUBE_TRIANGLES);
    for (uint8_t row = 0; row < CUBE_TRIANGLES; ++row) {
      if (rows[row] != row) return "the order is not one of the twelve rows";
    }
    table.install();
    draw_cube_with<draw_triangle>();
    nearest.install();
    draw_cube_in_order<draw_triangle>(order);
    return describe_differences(nearest, table);
  }

  void clear_both() {
    for (test_blocks* pair : {&table, &nearest}) {
      pair->install();
      fill_buffer(back_buffer, cube.clear_colour);
      fill_buffer(depth_buffer, EMPTY_DEPTH);
    }
  }
};

TEST_P(NearestFirst, EveryOrientationDrawsTheTableOrdersFrame) {
  clear_both();
  for (int orientation = GetParam(); orientation < ORIENTATIONS;
       orientation += SWEEP_PARTS) {
    ASSERT_EQ(compare_frame(orientation), "")
        << "yaw " << (orientation >> 8) << ", pitch " << (orientation & 255);
    clear_both();
  }
}

INSTANTIATE_TEST_SUITE_P(Sweep, NearestFirst, ::testing::Range(0, SWEEP_PARTS));

TEST_F(NearestFirst, FirstFramesOverTheStartFillAreTheSame) {
  for (int orientation = 0; orientation < ORIENTATIONS; orientation += 257) {
    SetUp();
    ASSERT_EQ(compare_frame(orientation), "")
        << "yaw " << (orientation >> 8) << ", pitch " << (orientation & 255);
  }
}

}  // namespace
