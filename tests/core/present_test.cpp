// Presenting a frame at the start of vertical retrace, and the clears.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/buffers.h"
#include "platform/virtual/pc.h"
#include "tests/support/blocks.h"

namespace {

// The first nanosecond at or after the start of the retrace of frame n:
// where the fake clock stops when the program waits for that start.
int64_t retrace_start_ns(int64_t frame) {
  return (frame * FRAME_PS + 999) / 1000;
}

bool starts_a_retrace(int64_t time_ns) {
  return vga_device::in_retrace(time_ns) &&
         !vga_device::in_retrace(time_ns - 1);
}

class Present : public ::testing::Test {
 protected:
  void SetUp() override { restart(); }
  void TearDown() override { reset_pc(); }

  // A machine just switched on, with a patterned back buffer installed.
  void restart() {
    pc = &reset_pc();
    for (int i = 0; i < BLOCK_BYTES; ++i) blocks.colour[i] = uint8_t(i * 7 + 3);
    blocks.install();
    video_memory = display_memory();
    std::fill(pc->vga.memory.begin(), pc->vga.memory.end(), 0x5A);
  }

  // Enters present_frame at `time_ps` after the start of frame `frame` and
  // returns when the copy began.
  int64_t present_at(int64_t frame, int64_t time_ps, uint8_t colour = 0) {
    pc->own_clock.time_ns = (frame * FRAME_PS + time_ps) / 1000;
    present_frame(colour);
    EXPECT_EQ(pc->display_copy_times_ns.size(), 1u);
    return pc->display_copy_times_ns.empty() ? -1
                                             : pc->display_copy_times_ns[0];
  }

  virtual_pc* pc = nullptr;
  test_blocks blocks;
};

TEST_F(Present, CopyBeginsAtTheStartOfTheNextRetrace) {
  struct entry {
    const char* when;
    int64_t frame, time_ps, copy_frame;
  };
  const entry entries[] = {
      {"early in a frame", 0, RETRACE_PS + 1'000'000, 1},
      {"in the middle of a frame", 5, FRAME_PS / 2, 6},
      {"a nanosecond before a retrace", 7, FRAME_PS - 1000, 8},
      // A call that arrives while a retrace is under way waits for the next.
      {"on the first nanosecond of a retrace", 3, 1000, 4},
      {"in the middle of a retrace", 3, RETRACE_PS / 2, 4},
      {"on the last nanosecond of a retrace", 3, RETRACE_PS - 1000, 4},
      {"just after a retrace", 9, RETRACE_PS + 1000, 10},
  };
  for (const entry& e : entries) {
    SCOPED_TRACE(e.when);
    restart();
    int64_t copy = present_at(e.frame, e.time_ps);
    EXPECT_TRUE(starts_a_retrace(copy)) << "copy at " << copy << " ns";
    EXPECT_EQ(copy, retrace_start_ns(e.copy_frame));
  }
}

TEST_F(Present, BackToBackFramesTakeOneRefreshEach) {
  // The clock does not move between the calls, so every call after the
  // first arrives just after a retrace has begun.
  pc->own_clock.time_ns = 1'000'000;
  for (int i = 0; i < 5; ++i) present_frame(0);
  ASSERT_EQ(pc->display_copy_times_ns.size(), 5u);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(pc->display_copy_times_ns[i], retrace_start_ns(i + 1))
        << "frame " << i;
}

TEST_F(Present, CopiesTheRasterThenClearsItLeavingTheTail) {
  test_blocks before = blocks;
  present_at(0, FRAME_PS / 2, 0x3C);
  for (int i = 0; i < RASTER_BYTES; ++i) {
    ASSERT_EQ(pc->vga.memory[i], before.colour[i]) << "display byte " << i;
    ASSERT_EQ(blocks.colour[i], 0x3C) << "back buffer byte " << i;
  }
  for (int i = RASTER_BYTES; i < BLOCK_BYTES; ++i) {
    ASSERT_EQ(pc->vga.memory[i], 0x5A) << "display byte " << i;
    ASSERT_EQ(blocks.colour[i], before.colour[i]) << "back buffer byte " << i;
  }
  EXPECT_EQ(blocks.depth, before.depth) << "present_frame touched depth";
}

TEST(Buffers, FillBufferSetsTheRasterOnly) {
  test_blocks blocks;
  for (int i = 0; i < BLOCK_BYTES; ++i) {
    blocks.colour[i] = uint8_t(i);
    blocks.depth[i] = int8_t(i * 3);
  }
  test_blocks before = blocks;
  fill_buffer(blocks.depth.data(), 0x81);
  fill_buffer(blocks.colour.data(), 0x00);
  for (int i = 0; i < BLOCK_BYTES; ++i) {
    bool raster = i < RASTER_BYTES;
    ASSERT_EQ(blocks.depth[i], raster ? int8_t(-127) : before.depth[i])
        << "depth byte " << i;
    ASSERT_EQ(blocks.colour[i], raster ? 0 : before.colour[i])
        << "colour byte " << i;
  }
}

TEST(Buffers, WholeBlockFillReachesEveryByte) {
  test_blocks blocks;
  fill_whole_block(blocks.depth.data(), 0xFF);
  fill_whole_block(blocks.colour.data(), 0xFF);
  EXPECT_TRUE(std::all_of(blocks.depth.begin(), blocks.depth.end(),
                          [](int8_t b) { return b == -1; }));
  EXPECT_TRUE(std::all_of(blocks.colour.begin(), blocks.colour.end(),
                          [](uint8_t b) { return b == 0xFF; }));
}

}  // namespace
