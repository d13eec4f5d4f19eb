// Presenting only the changed rows (draw_frame_changed_rows) leaves the
// display memory and both blocks as the full copy (draw_frame_whole) does:
// the cube's row extents hold every pixel it draws in every orientation,
// and along pointer sequences every present shows what the full copy shows.
#include "display/changed_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/buffers.h"
#include "driver/cube_rows.h"
#include "driver/draw_cube.h"
#include "driver/scene.h"
#include "platform/virtual/pc.h"
#include "tests/support/blocks.h"

namespace {

// Where an extent is: its columns, for the messages.
std::string columns_of(const row_extents& rows, int row) {
  if (rows.end[row] <= rows.first[row]) return "none";
  return std::to_string(rows.first[row] * 4) + ".." +
         std::to_string(rows.end[row] * 4 - 1);
}

// Every orientation drawn over the background: clearing the extents that
// rows_of_cube gives must leave nothing of the frame in either block.
TEST(CubeRows, HoldEveryPixelOfEveryOrientation) {
  scene cube;
  build_scene(cube);
  test_blocks blocks(0, -127);
  blocks.install();
  const std::vector<uint8_t> empty_colour(RASTER_BYTES, 0);
  const std::vector<int8_t> empty_depth(RASTER_BYTES, -127);
  int outside = 0;
  for (int view = 0; view < 65536; ++view) {
    cube.view.yaw = uint8_t(view / 256);
    cube.view.pitch = uint8_t(view % 256);
    project_scene(cube);
    draw_cube();
    row_extents rows;
    no_rows(rows);
    rows_of_cube(rows);
    fill_rows(back_buffer, 0, rows);
    fill_rows(depth_buffer, uint16_t(EMPTY_DEPTH * 0x0101), rows);
    if (std::memcmp(blocks.colour.data(), empty_colour.data(), RASTER_BYTES) ||
        std::memcmp(blocks.depth.data(), empty_depth.data(), RASTER_BYTES)) {
      if (++outside <= 4) {
        for (int i = 0; i < RASTER_BYTES; ++i) {
          if (blocks.colour[i] == 0 && blocks.depth[i] == -127) continue;
          ADD_FAILURE() << "yaw " << view / 256 << ", pitch " << view % 256
                        << ": pixel (" << i % 320 << ", " << i / 320
                        << ") drawn outside the row's extent "
                        << columns_of(rows, i / 320);
          break;
        }
      }
      fill_buffer(back_buffer, 0);
      fill_buffer(depth_buffer, EMPTY_DEPTH);
    }
  }
  EXPECT_EQ(outside, 0) << "orientations with pixels outside their rows";
}

// One extents reused from orientation to orientation, as the program
// reuses them: every row outside the range says none.
TEST(CubeRows, KeepTheirRangeAndStayOnTheRaster) {
  scene cube;
  build_scene(cube);
  row_extents rows;
  no_rows(rows);
  for (int view = 0; view < 65536; view += 7) {
    cube.view.yaw = uint8_t(view / 256);
    cube.view.pitch = uint8_t(view % 256);
    project_scene(cube);
    rows_of_cube(rows);
    ASSERT_LE(rows.top, rows.bottom);
    ASSERT_LE(rows.bottom, SCREEN_HEIGHT);
    for (int row = 0; row < SCREEN_HEIGHT; ++row) {
      if (row < rows.top || row >= rows.bottom)
        ASSERT_TRUE(rows.first[row] == NO_FIRST_DWORD && rows.end[row] == 0)
            << "view " << view << ", row " << row << " outside the range";
      else
        ASSERT_LE(rows.end[row], ROW_DWORDS) << "row " << row;
    }
  }
}

// The program's frame loop twice over on the emulated PC: once presenting
// the changed rows into the PC's display memory, once copying whole into a
// display of the test's own, from the same pointer positions.
class ChangedRows : public ::testing::Test {
 protected:
  void SetUp() override {
    pc = &reset_pc();
    build_scene(cube);
    // Whatever the display held before the first frame, it shows whole.
    std::fill(pc->vga.memory.begin(), pc->vga.memory.end(), 0x5A);
    full_copy_display.assign(pc->vga.memory.begin(), pc->vga.memory.end());
    for (test_blocks* pair : {&changed, &full_copy}) {
      pair->install();
      fill_blocks_for_start();
    }
  }
  void TearDown() override { reset_pc(); }

  // One pass of each loop at this pointer position; false once they
  // differ, with the first few differences reported.
  bool draw_both(uint16_t x, uint16_t y, int frame) {
    cube.view.yaw = uint8_t(x);
    cube.view.pitch = uint8_t(y);
    changed.install();
    video_memory = pc->vga.memory.data();
    draw_frame_changed_rows(cube);
    full_copy.install();
    video_memory = full_copy_display.data();
    draw_frame_whole(cube);

    std::vector<uint8_t> shown(pc->vga.memory.begin(), pc->vga.memory.end());
    std::string differences =
        describe_differences(shown, full_copy_display, "display") +
        describe_differences(changed, full_copy);
    if (differences.empty()) return true;
    ADD_FAILURE() << "frame " << frame << ", pointer at " << x << ", " << y
                  << ":\n"
                  << differences;
    return false;
  }

  virtual_pc* pc = nullptr;
  scene cube;
  test_blocks changed, full_copy;
  std::vector<uint8_t> full_copy_display;
};

TEST_F(ChangedRows, EveryPresentShowsWhatTheFullCopyShows) {
  // A pointer that mostly moves a little, sometimes jumps anywhere (a
  // driver's position wraps into yaw and pitch), and sometimes rests.
  std::mt19937 random(23);
  uint16_t x = 0, y = 0;
  for (int frame = 0; frame < 20000; ++frame) {
    int move = int(random() % 10);
    if (move < 6) {
      x = uint16_t(x + int(random() % 7) - 3);
      y = uint16_t(y + int(random() % 7) - 3);
    } else if (move < 8) {
      x = uint16_t(random());
      y = uint16_t(random());
    }
    if (!draw_both(x, y, frame)) return;
  }
}

TEST_F(ChangedRows, TheSweepsOrderShowsWhatTheFullCopyShows) {
  // Pitch 0..255 within each yaw: each yaw's first frame jumps back.
  for (int view = 0; view < 65536; ++view)
    if (!draw_both(uint16_t(view / 256), uint16_t(view % 256), view)) return;
}

TEST_F(ChangedRows, TheFirstFrameIsShownWholeOverColour255) {
  ASSERT_TRUE(draw_both(40, 30, 0));
  int background = 0;
  for (int i = 0; i < RASTER_BYTES; ++i) background += pc->vga.memory[i] == 255;
  EXPECT_GT(background, RASTER_BYTES / 2);
  // Later frames clear the colour block where they drew, to colour 0.
  ASSERT_TRUE(draw_both(41, 30, 1));
  EXPECT_EQ(pc->vga.memory[0], 0);
}

}  // namespace
