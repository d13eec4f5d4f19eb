// The mouse driver's function 0003h, in its default mode-13h coordinates:
// horizontal 0..639 in steps of two (two driver units per pixel), vertical
// 0..199; buttons bit 0 left, bit 1 right, bit 2 middle. Whoever drives the
// machine sets the state, or queues one state per poll.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

struct mouse_state {
  uint16_t x = 0;
  uint16_t y = 0;
  uint16_t buttons = 0;
};

constexpr uint16_t MOUSE_X_MAX = 639;
constexpr uint16_t MOUSE_Y_MAX = 199;

struct mouse_device {
  mouse_state current;
  std::deque<mouse_state> script;  // taken one per poll while it lasts
  int64_t polls = 0;  // 64 bits: an endless script polls for as long as it runs
  // Called at the start of every poll, so that a front end can set
  // `current` from its own pointing device just before the program sees it.
  std::function<void()> before_poll;

  // Clamps to the driver's range; horizontal positions are always even.
  void move_to(int x, int y);
  mouse_state poll();
};
