// Time for the emulated PC on a web page. The program only ever waits for
// the retrace bit, so emulated time stands still while it computes and moves
// to the edge it waits for, as on a PC that draws a frame well within one
// refresh. Each move is paced by the page's own clock: the wait sleeps
// through emscripten_sleep, which hands the page back to the browser. A
// wake-up a little late still lands on the edge, so no retrace is missed.
#pragma once

#include <cstdint>

#include "platform/virtual/clock.h"

struct page_clock final : emulated_clock {
  int64_t time_ns = 0;
  double origin_ms;  // page time at which emulated time 0 was

  page_clock();
  int64_t now_ns() override { return time_ns; }
  void sleep_until_ns(int64_t deadline) override;
};
