// The VGA adapter: the mode set by the video service, the DAC (pixel mask
// 3C6h, write index 3C8h, data 3C9h), input status 1 at 3DAh, and the
// display memory at A000h.
//
// Timing follows the 25.175 MHz dot clock: 800 dots a line, 449 lines a
// frame (70.086 Hz). Each frame begins with its vertical retrace, which
// lasts 2 lines.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/virtual/clock.h"
#include "platform/virtual/screen.h"

constexpr int64_t LINE_PS = 31'777'557;
constexpr int64_t FRAME_LINES = 449;
constexpr int64_t RETRACE_LINES = 2;
constexpr int64_t FRAME_PS = LINE_PS * FRAME_LINES;
constexpr int64_t RETRACE_PS = LINE_PS * RETRACE_LINES;

struct vga_device {
  emulated_clock* clock = nullptr;
  screen_device* screen = nullptr;

  uint8_t mode = 0x03;
  std::array<uint8_t, 65536> memory{};  // the whole A000h segment
  bool memory_changed = false;          // since the last recorded frame

  uint8_t pixel_mask = 0xFF;
  uint8_t write_index = 0;
  uint8_t component = 0;  // 0 red, 1 green, 2 blue
  std::array<rgb6, 256> dac{};

  bool status_read_before = false;
  bool last_retrace_bit = false;
  int64_t refresh_index = 0;  // frame number of the last refresh seen
  // Called after every mode set with the new mode, so that a front end can
  // open its window for mode 13h and close it for text mode.
  std::function<void(uint8_t)> on_mode_set;

  void attach(emulated_clock* time, screen_device* monitor);
  uint8_t read_port(uint16_t port);
  void write_port(uint16_t port, uint8_t value);
  void set_mode(uint8_t new_mode);
  // Notes the copy of a frame into the display memory.
  void display_written();
  // Brings the monitor up to the clock's time: one refresh when a start of
  // retrace has passed since the last call, however many have (a monitor
  // that missed some shows only what the display memory holds now).
  void catch_up();

  shown_frame current_picture() const;
  // Overwrites `picture` with what the screen shows now, reusing its space.
  void take_picture(shown_frame& picture) const;
  static bool in_retrace(int64_t time_ns);
  static int64_t next_retrace_edge_ns(int64_t time_ns);
  // The first nanosecond past the next start of a retrace.
  static int64_t next_refresh_ns(int64_t time_ns);
  static int64_t frame_number(int64_t time_ns);

 private:
  // Kept from refresh to refresh so that showing one allocates nothing.
  shown_frame refresh_picture;

  uint8_t read_input_status();
  void record();
};
