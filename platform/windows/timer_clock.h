// Real time for the emulated PC on Windows: the performance counter, and a
// high-resolution waitable timer to sleep on until the next retrace, so
// that the 70.086 Hz pace costs no busy wait.
#pragma once

#include <cstdint>

#include "platform/virtual/clock.h"

struct timer_clock final : emulated_clock {
  timer_clock();
  ~timer_clock() override;
  timer_clock(const timer_clock&) = delete;
  timer_clock& operator=(const timer_clock&) = delete;

  int64_t now_ns() override;
  void sleep_until_ns(int64_t deadline) override;

 private:
  void* timer = nullptr;
  int64_t start_ticks = 0;
  int64_t ticks_per_second = 1;
};
