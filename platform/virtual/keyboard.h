// The keyboard: a queue of key codes. An extended key enters as 0 followed
// by its scan code. A read with nothing queued asks `when_empty`, which a
// real front end answers from its own keyboard; by default it is an error.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

struct keyboard_device {
  std::deque<uint16_t> queued;
  std::function<uint16_t()> when_empty;
  int reads = 0;

  void press(uint8_t code) { queued.push_back(code); }
  void press_extended(uint8_t scan_code) {
    queued.push_back(0);
    queued.push_back(scan_code);
  }
  uint16_t read();
};
