// The emulated PC: one of each device, answering the program's machine
// calls (display/machine.h). Tests, tools and the real-machine front ends
// drive it through the devices.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/virtual/clock.h"
#include "platform/virtual/console.h"
#include "platform/virtual/keyboard.h"
#include "platform/virtual/memory.h"
#include "platform/virtual/mouse.h"
#include "platform/virtual/screen.h"
#include "platform/virtual/vga.h"

// One OUT instruction: the port and the byte written to it.
struct port_write {
  uint16_t port;
  uint8_t value;
};

struct virtual_pc {
  fake_clock own_clock;
  emulated_clock* clock = &own_clock;
  console_device console;
  keyboard_device keyboard;
  memory_device memory;
  mouse_device mouse;
  screen_device screen;
  vga_device vga;
  std::vector<uint8_t> video_modes_set;  // every INT 10h mode, in order
  // When each copy to the display began; kept, like the shown frames,
  // only while screen.keep_frames is set.
  std::vector<int64_t> display_copy_times_ns;
  std::vector<port_write> port_writes;  // every OUT, in order, as written
};

// The machine the program's calls reach.
virtual_pc& the_pc();

// Replaces the machine with a new one, just switched on, in text mode. With
// no clock given it keeps time on its own fake clock.
virtual_pc& reset_pc(emulated_clock* clock = nullptr);
