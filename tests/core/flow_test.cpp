// The whole program flow on the emulated PC: the start-up dialogue, the
// failure paths, the frame loop driven by the mouse, and the shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "driver/demo.h"
#include "driver/scene.h"
#include "platform/virtual/pc.h"
#include "raster/drawable_window.h"
#include "tests/support/blocks.h"

namespace {

const std::string TITLE = "Gouraud Shaded,Z-buffered Cube rotation demo\n";
const std::string MOUSE_LINE =
    "Mouse required.  Press esc if you don't have one.\n";
const std::string CONTINUE_LINE = "Press any key to continue...\n";
const std::string ALLOCATION_ERROR = "Memory allocation error";

constexpr uint8_t TEXT_MODE = 0x03, GRAPHICS_MODE = 0x13;
// Some text mode other than the one the program sets at the end.
constexpr uint8_t MODE_FOUND_AT_START = 0x01;
constexpr uint16_t ESC = 27;

using frame_pixels = std::vector<uint8_t>;

// A later frame (over colour 0 and depth 0x81) for one orientation, drawn by
// the core's own steps on fresh blocks.
frame_pixels rendered_frame(int yaw, int pitch) {
  test_blocks blocks(0x00, -127);
  blocks.install();
  scene cube;
  build_scene(cube);
  cube.view.yaw = uint8_t(yaw);
  cube.view.pitch = uint8_t(pitch);
  draw_scene(cube);
  return frame_pixels(blocks.colour.begin(),
                      blocks.colour.begin() + RASTER_BYTES);
}

// At rest only the near face is seen, face on, at depth -78 (the cube's
// geometry): a rectangle from (89, 29) to (231, 170), the bottom corners'
// row not drawn, in the shade the rule gives that depth.
constexpr int16_t NEAR_FACE_DEPTH_AT_REST = -78;
frame_pixels rest_frame(uint8_t background) {
  frame_pixels pixels(RASTER_BYTES, background);
  const uint8_t shade = uint8_t(shade_of_floor(NEAR_FACE_DEPTH_AT_REST));
  for (int y = 29; y <= 170; ++y)
    std::fill(pixels.begin() + y * 320 + 89, pixels.begin() + y * 320 + 232,
              shade);
  return pixels;
}

std::string frame_differences(const frame_pixels& got,
                              const frame_pixels& want) {
  return describe_differences(got, want, "pixel");
}

bool all_digits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

bool is_number_in(const std::string& text, int low, int high) {
  return all_digits(text) && std::stoi(text) >= low && std::stoi(text) <= high;
}

// "By " name, year and contact address, then ": compiled on " and the build
// time and date as __TIME__ and __DATE__ give them: "HH:MM:SS Mmm dd yyyy",
// the day padded with a blank.
bool is_credit_line(const std::string& line) {
  const std::string by = "By ", compiled = ": compiled on ";
  size_t at = line.find(compiled);
  if (line.compare(0, by.size(), by) != 0 || at == std::string::npos)
    return false;
  std::string credit = line.substr(by.size(), at - by.size());
  size_t address = credit.rfind(' ');
  if (address == std::string::npos || address < 6) return false;
  if (credit.find('@', address) == std::string::npos) return false;
  if (credit[address - 5] != ' ' || !all_digits(credit.substr(address - 4, 4)))
    return false;

  std::string stamp = line.substr(at + compiled.size());
  if (stamp.size() != 21 || stamp[2] != ':' || stamp[5] != ':' ||
      stamp[8] != ' ' || stamp[12] != ' ' || stamp[15] != ' ' ||
      stamp[20] != '\n')
    return false;
  const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  std::string month = stamp.substr(9, 3);
  std::string day = stamp.substr(13, 2);
  if (day[0] == ' ') day = day.substr(1);
  return is_number_in(stamp.substr(0, 2), 0, 23) &&
         is_number_in(stamp.substr(3, 2), 0, 59) &&
         is_number_in(stamp.substr(6, 2), 0, 59) &&
         months.find(month) % 3 == 0 &&
         months.find(month) != std::string::npos && day[0] != '0' &&
         is_number_in(day, 1, 31) && all_digits(stamp.substr(16, 4));
}

class ProgramFlow : public ::testing::Test {
 protected:
  void SetUp() override { restart(); }
  void TearDown() override { reset_pc(); }

  // A machine just switched on, with the test's keyboard and mouse hooks.
  void restart() {
    pc = &reset_pc();
    // An unexpected key read fails the test and answers Esc, which ends the
    // program wherever it is waiting.
    pc->keyboard.when_empty = [this] {
      ADD_FAILURE() << "key read number " << pc->keyboard.reads
                    << " with no key queued";
      return ESC;
    };
    pc->mouse.before_poll = [this] { before_poll(); };
  }

  // Called at the start of every mouse poll, before the script is taken.
  void before_poll() {
    mouse_device& mouse = pc->mouse;
    if (mouse.polls > 1000) {
      if (mouse.polls == 1001) ADD_FAILURE() << "the frame loop does not end";
      mouse.script.clear();
      mouse.current.buttons = 1;
      return;
    }
    if (!raw_polls.empty())
      mouse.current =
          raw_polls[std::min<size_t>(mouse.polls, raw_polls.size()) - 1];
  }

  void queue_polls(const std::vector<mouse_state>& polls) {
    for (const mouse_state& state : polls) pc->mouse.script.push_back(state);
  }

  void expect_start_up_lines_then(const std::string& rest) {
    const std::string& text = pc->console.text;
    size_t title_end = text.find('\n') + 1,
           credit_end = text.find('\n', title_end) + 1;
    ASSERT_GT(title_end, 0u);
    ASSERT_GT(credit_end, 0u);
    EXPECT_EQ(text.substr(0, title_end), TITLE);
    EXPECT_EQ(text.substr(credit_end), MOUSE_LINE + CONTINUE_LINE + rest);
  }

  // Shut down as the program must: text mode, both blocks given back.
  void expect_clean_end() {
    EXPECT_EQ(pc->vga.mode, TEXT_MODE);
    EXPECT_EQ(pc->video_modes_set,
              (std::vector<uint8_t>{GRAPHICS_MODE, TEXT_MODE}));
    EXPECT_EQ(pc->memory.requests, 2);
    for (const std::string& problem : pc->memory.report())
      ADD_FAILURE() << "memory: " << problem;
  }

  virtual_pc* pc = nullptr;
  // Mouse states handed out one per poll exactly as given, beyond the
  // default ranges too (for a driver whose ranges another program set).
  std::vector<mouse_state> raw_polls;
};

TEST_F(ProgramFlow, StartUpLinesExactly) {
  pc->keyboard.press(ESC);
  demo_main();
  const std::string& text = pc->console.text;
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos)
        << "unfinished line: " << text.substr(start);
    lines.push_back(text.substr(start, end + 1 - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 4u) << text;
  EXPECT_EQ(lines[0], TITLE);
  EXPECT_EQ(lines[2], MOUSE_LINE);
  EXPECT_EQ(lines[3], CONTINUE_LINE);
  EXPECT_TRUE(is_credit_line(lines[1])) << lines[1];
}

// The format check itself, on lines the build could and could not produce.
TEST(CreditLineFormat, AcceptsOnlyTimeThenDateAsTheCompilerWritesThem) {
  const std::string start = "By the zcube authors 2026 zcube@example.org";
  EXPECT_TRUE(is_credit_line(start + ": compiled on 23:59:07 Jan  5 2027\n"));
  EXPECT_TRUE(is_credit_line(start + ": compiled on 00:00:00 Dec 31 2026\n"));
  for (const char* stamp :
       {"Dec 31 2026 23:59:07", "23:59:07 Jan 05 2027", "23:59 Jan  5 2027",
        "24:00:00 Jan  5 2027", "23:59:07 JAN  5 2027", "23:59:07 Jan  5 27",
        "23:59:07 Jan  5 2027 "})
    EXPECT_FALSE(is_credit_line(start + ": compiled on " + stamp + "\n"))
        << stamp;
  EXPECT_FALSE(is_credit_line(start + ": compiled on 23:59:07 Jan  5 2027"));
  EXPECT_FALSE(is_credit_line(
      "By zcube@example.org: compiled on 23:59:07 Jan  5 2027\n"));
}

TEST_F(ProgramFlow, StartUpTextIsOutBeforeTheKeyIsRead) {
  std::string text_at_read;
  pc->keyboard.when_empty = [&] {
    text_at_read = pc->console.text;
    return ESC;
  };
  demo_main();
  EXPECT_EQ(text_at_read, pc->console.text);
  EXPECT_EQ(pc->keyboard.reads, 1);
}

TEST_F(ProgramFlow, EscEndsAtOnceWithNothingAllocatedAndTheModeUntouched) {
  pc->vga.mode = MODE_FOUND_AT_START;
  pc->keyboard.press(ESC);
  pc->keyboard.press('x');  // must stay unread
  demo_main();
  expect_start_up_lines_then("");
  EXPECT_EQ(pc->keyboard.reads, 1);
  EXPECT_EQ(pc->memory.requests, 0);
  EXPECT_TRUE(pc->memory.report().empty());
  EXPECT_TRUE(pc->video_modes_set.empty());
  EXPECT_EQ(pc->vga.mode, MODE_FOUND_AT_START);
  EXPECT_TRUE(pc->port_writes.empty()) << "the palette was touched";
  EXPECT_EQ(pc->mouse.polls, 0);
  EXPECT_TRUE(pc->screen.frames.empty());
}

struct prompt_key {
  const char* name;
  uint16_t code;
  int scan_code;  // for a key without a character code (code 0), else -1
};

void PrintTo(const prompt_key& c, std::ostream* os) { *os << c.name; }

class ProgramFlowKey : public ProgramFlow,
                       public ::testing::WithParamInterface<prompt_key> {};

TEST_P(ProgramFlowKey, AnyOtherKeyContinues) {
  const prompt_key& key = GetParam();
  if (key.scan_code >= 0)
    pc->keyboard.press_extended(uint8_t(key.scan_code));
  else
    pc->keyboard.press(uint8_t(key.code));
  pc->mouse.current.buttons = 1;  // end after the first frame
  demo_main();
  EXPECT_EQ(pc->keyboard.reads, 1);
  // The scan code of an extended key is left waiting, never read.
  EXPECT_EQ(pc->keyboard.queued.size(), key.scan_code >= 0 ? 1u : 0u);
  EXPECT_EQ(pc->screen.frames.size(), 1u);
  expect_start_up_lines_then("");
  expect_clean_end();
}

INSTANTIATE_TEST_SUITE_P(
    Prompt, ProgramFlowKey,
    ::testing::Values(prompt_key{"letter", 'a', -1},
                      prompt_key{"ctrl_c", 3, -1}, prompt_key{"enter", 13, -1},
                      prompt_key{"code_255", 255, -1},
                      prompt_key{"arrow_up", 0, 0x48},
                      prompt_key{"f1", 0, 0x3B},
                      prompt_key{"extended_with_esc_scan_code", 0, 0x01}),
    [](const auto& info) { return info.param.name; });

struct allocation_failure {
  const char* name;
  int failing_request;  // 1: back_buffer, 2: depth_buffer
  bool extended_key;    // answer the prompt with an arrow key
};

void PrintTo(const allocation_failure& c, std::ostream* os) { *os << c.name; }

class ProgramFlowAllocation
    : public ProgramFlow,
      public ::testing::WithParamInterface<allocation_failure> {};

TEST_P(ProgramFlowAllocation, ReportsWaitsForOneKeyAndEnds) {
  const allocation_failure& c = GetParam();
  pc->vga.mode = MODE_FOUND_AT_START;
  pc->memory.failing_request = c.failing_request;

  std::string text_at_read;
  int blocks_held_at_read = -1;
  if (c.extended_key) {
    // The second read gets the arrow's pending scan code, at once.
    pc->keyboard.press_extended(0x50);
  } else {
    pc->keyboard.press('y');
    pc->keyboard.when_empty = [&] {
      if (pc->keyboard.reads != 2) ADD_FAILURE() << "more than one key read";
      text_at_read = pc->console.text;
      blocks_held_at_read = pc->memory.blocks_held();
      return uint16_t('n');
    };
  }
  demo_main();

  expect_start_up_lines_then(ALLOCATION_ERROR);
  EXPECT_EQ(pc->keyboard.reads, 2);
  EXPECT_TRUE(pc->keyboard.queued.empty());
  if (!c.extended_key) {
    // The message, without a line end, is out before the wait, and the
    // first block is given back before it.
    EXPECT_EQ(text_at_read, pc->console.text);
    EXPECT_EQ(blocks_held_at_read, 0);
  }
  EXPECT_EQ(pc->memory.requests, c.failing_request);
  // Only the block actually obtained (back_buffer, in the second case) is
  // released; nothing else is.
  ASSERT_EQ(pc->memory.blocks.size(), size_t(c.failing_request - 1));
  if (c.failing_request == 2) {
    EXPECT_TRUE(pc->memory.blocks[0].released);
  }
  for (const std::string& problem : pc->memory.report())
    ADD_FAILURE() << "memory: " << problem;
  EXPECT_TRUE(pc->video_modes_set.empty());
  EXPECT_EQ(pc->vga.mode, MODE_FOUND_AT_START);
  EXPECT_TRUE(pc->port_writes.empty()) << "the palette was touched";
  EXPECT_EQ(pc->mouse.polls, 0);
  EXPECT_TRUE(pc->screen.frames.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Allocation, ProgramFlowAllocation,
    ::testing::Values(allocation_failure{"back_buffer", 1, false},
                      allocation_failure{"depth_buffer", 2, false},
                      allocation_failure{"back_buffer_after_arrow", 1, true},
                      allocation_failure{"depth_buffer_after_arrow", 2, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(ProgramFlow, FirstFrameIsAtRestOverColour255WhateverTheMouse) {
  struct position {
    int x, y;
  };
  for (position at : {position{0, 0}, position{300, 77}, position{639, 199},
                      position{2, 1}}) {
    SCOPED_TRACE(::testing::Message() << "mouse at " << at.x << ", " << at.y);
    restart();
    pc->keyboard.press(' ');
    pc->mouse.move_to(at.x, at.y);
    pc->mouse.current.buttons = 1;
    demo_main();
    ASSERT_EQ(pc->screen.frames.size(), 1u);
    const shown_frame& frame = pc->screen.frames[0];
    std::string differences = frame_differences(frame.pixels, rest_frame(255));
    EXPECT_TRUE(differences.empty()) << differences;
    // The palette is loaded before anything is shown.
    for (int i = 0; i < 256; ++i) {
      EXPECT_EQ(frame.palette[i].red, 0) << "entry " << i;
      EXPECT_EQ(frame.palette[i].green, i >> 2) << "entry " << i;
      EXPECT_EQ(frame.palette[i].blue, (i >> 1) & 0x3F) << "entry " << i;
    }
  }
}

TEST_F(ProgramFlow, AButtonHeldAtStartGivesExactlyOneFrame) {
  pc->keyboard.press(' ');
  pc->mouse.move_to(100, 50);
  pc->mouse.current.buttons = 2;
  demo_main();
  EXPECT_EQ(pc->screen.frames.size(), 1u);
  EXPECT_EQ(pc->display_copy_times_ns.size(), 1u);
  EXPECT_EQ(pc->mouse.polls, 1);
  expect_clean_end();
}

TEST_F(ProgramFlow, EachPollSetsTheNextFrame) {
  // Orientations as (yaw, pitch); the last two put pixels off the raster,
  // above it and below it.
  struct orientation {
    int yaw, pitch;
  };
  const orientation orientations[] = {{44, 77}, {0, 0},    {200, 100}, {0, 0},
                                      {128, 0}, {28, 179}, {28, 22},   {0, 0}};
  for (const orientation& o : orientations)
    queue_polls({{uint16_t(o.yaw), uint16_t(o.pitch), 0}});
  queue_polls({{0, 0, 1}});
  pc->keyboard.press(' ');
  pc->keyboard.press('q');  // keys pressed meanwhile are not read
  demo_main();

  const size_t frames = std::size(orientations) + 1;
  ASSERT_EQ(pc->screen.frames.size(), frames);
  std::string differences =
      frame_differences(pc->screen.frames[0].pixels, rest_frame(255));
  EXPECT_TRUE(differences.empty()) << "frame 0\n" << differences;
  for (size_t i = 1; i < frames; ++i) {
    const orientation& o = orientations[i - 1];
    std::string differences = frame_differences(pc->screen.frames[i].pixels,
                                                rendered_frame(o.yaw, o.pitch));
    EXPECT_TRUE(differences.empty())
        << "frame " << i << " (yaw " << o.yaw << ", pitch " << o.pitch << ")\n"
        << differences;
  }
  differences = frame_differences(pc->screen.frames[2].pixels, rest_frame(0));
  EXPECT_TRUE(differences.empty()) << "frame 2, at rest\n" << differences;

  // One frame per refresh, each copy at the start of a retrace.
  ASSERT_EQ(pc->display_copy_times_ns.size(), frames);
  int64_t first_frame = pc->display_copy_times_ns[0] * 1000 / FRAME_PS;
  for (size_t i = 0; i < frames; ++i)
    EXPECT_EQ(pc->display_copy_times_ns[i],
              ((first_frame + int64_t(i)) * FRAME_PS + 999) / 1000)
        << "copy " << i;
  EXPECT_EQ(pc->mouse.polls, int(frames));
  EXPECT_EQ(pc->keyboard.reads, 1);
  expect_start_up_lines_then("");
  expect_clean_end();
}

TEST_F(ProgramFlow, NothingReachesRowZeroFromBelowTheRaster) {
  // At yaw 28, pitch 179 the cube reaches row 206; a 16-bit wrapped offset
  // would put row 205 onto row 0, columns 214..232.
  queue_polls({{28, 179, 0}, {0, 0, 1}});
  pc->keyboard.press(' ');
  demo_main();
  ASSERT_EQ(pc->screen.frames.size(), 2u);
  const frame_pixels& pixels = pc->screen.frames[1].pixels;
  for (int x = 0; x < 320; ++x)
    EXPECT_EQ(pixels[x], 0) << "row 0, column " << x;
}

TEST_F(ProgramFlow, TheTailsKeepTheStartFill) {
  // Orientations with pixels above and below the raster, then rest.
  queue_polls({{28, 179, 0}, {28, 22, 0}, {28, 21, 0}, {0, 0, 1}});
  pc->keyboard.press(' ');
  demo_main();
  expect_clean_end();
  ASSERT_EQ(pc->memory.blocks.size(), 2u);
  // The blocks stay readable after their release: the first is back_buffer.
  const uint8_t* colour = pc->memory.blocks[0].bytes.get();
  const uint8_t* depth = pc->memory.blocks[1].bytes.get();
  for (int i = RASTER_BYTES; i < BLOCK_BYTES; ++i) {
    ASSERT_EQ(colour[i], 0xFF) << "back_buffer tail byte " << i;
    ASSERT_EQ(depth[i], 0xFF) << "depth_buffer tail byte " << i;
  }
  // After the last frame the rasters were cleared: colour 0, depth 0x81.
  for (int i = 0; i < RASTER_BYTES; ++i) {
    ASSERT_EQ(colour[i], 0x00) << "back_buffer byte " << i;
    ASSERT_EQ(depth[i], 0x81) << "depth_buffer byte " << i;
  }
}

struct button_case {
  const char* name;
  uint16_t buttons;
  bool ends;  // only the low byte of the button state counts
};

void PrintTo(const button_case& c, std::ostream* os) { *os << c.name; }

class ProgramFlowButtons : public ProgramFlow,
                           public ::testing::WithParamInterface<button_case> {};

TEST_P(ProgramFlowButtons, OnlyTheLowByteOfTheButtonStateEndsTheLoop) {
  const button_case& c = GetParam();
  queue_polls({{0, 0, c.buttons}, {0, 0, 1}});
  pc->keyboard.press(' ');
  demo_main();
  size_t frames = c.ends ? 1 : 2;
  EXPECT_EQ(pc->screen.frames.size(), frames);
  EXPECT_EQ(pc->mouse.polls, int(frames));
  expect_clean_end();
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ProgramFlowButtons,
    ::testing::Values(
        button_case{"left", 1, true}, button_case{"right", 2, true},
        button_case{"middle", 4, true}, button_case{"left_right", 3, true},
        button_case{"left_middle", 5, true},
        button_case{"right_middle", 6, true}, button_case{"all_three", 7, true},
        button_case{"bit_7", 0x80, true},
        button_case{"low_byte_full", 0xFF, true},
        button_case{"left_with_high_bits", 0x0101, true},
        button_case{"bit_8_only", 0x0100, false},
        button_case{"bit_9_only", 0x0200, false},
        button_case{"high_byte_only", 0xFF00, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(ProgramFlow, HorizontalPositionsAFullTurnApartGiveTheSameFrame) {
  frame_pixels want = rendered_frame(10, 100);
  for (int x : {10, 266, 522}) {
    SCOPED_TRACE(::testing::Message() << "mouse x " << x);
    restart();
    queue_polls({{uint16_t(x), 100, 0}, {0, 0, 1}});
    pc->keyboard.press(' ');
    demo_main();
    ASSERT_EQ(pc->screen.frames.size(), 2u);
    std::string differences =
        frame_differences(pc->screen.frames[1].pixels, want);
    EXPECT_TRUE(differences.empty()) << differences;
  }
}

// The driver's ranges are never set, so positions may come from ranges that
// another program set before: only the low bytes count, vertically too.
TEST_F(ProgramFlow, OnlyTheLowBytesOfThePositionCount) {
  frame_pixels want = rendered_frame(10, 44);
  struct position {
    uint16_t x, y;
  };
  for (position at : {position{10, 44}, position{266, 300}, position{778, 556},
                      position{0xFF0A, 0x012C}}) {
    SCOPED_TRACE(::testing::Message() << "mouse at " << at.x << ", " << at.y);
    restart();
    raw_polls = {{at.x, at.y, 0}, {0, 0, 1}};
    pc->keyboard.press(' ');
    demo_main();
    EXPECT_EQ(pc->mouse.polls, 2);
    ASSERT_EQ(pc->screen.frames.size(), 2u);
    std::string differences =
        frame_differences(pc->screen.frames[1].pixels, want);
    EXPECT_TRUE(differences.empty()) << differences;
  }
}

TEST_F(ProgramFlow, EndsInTextModeWhateverModeItFound) {
  pc->vga.mode = MODE_FOUND_AT_START;
  queue_polls({{0, 0, 0}, {0, 0, 4}});
  pc->keyboard.press(' ');
  demo_main();
  expect_clean_end();
  EXPECT_EQ(pc->memory.blocks_held(), 0);
  // The last frame drawn was shown until the switch to text mode.
  EXPECT_EQ(pc->screen.frames.size(), 2u);
  expect_start_up_lines_then("");
}

}  // namespace
