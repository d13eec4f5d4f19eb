// Time for the emulated PC, in nanoseconds. The machine reads it to place
// the vertical retrace, and may sleep until the retrace bit next changes.
#pragma once

#include <cstdint>

struct emulated_clock {
  virtual ~emulated_clock() = default;
  virtual int64_t now_ns() = 0;
  virtual void sleep_until_ns(int64_t deadline) = 0;
};

// A clock that only moves when the machine sleeps on it: a wait for the
// retrace then ends at once, exactly on the edge it waited for.
struct fake_clock final : emulated_clock {
  int64_t time_ns = 5'000'000;  // somewhere inside a frame, not on an edge

  int64_t now_ns() override { return time_ns; }
  void sleep_until_ns(int64_t deadline) override {
    if (deadline > time_ns) time_ns = deadline;
  }
};
