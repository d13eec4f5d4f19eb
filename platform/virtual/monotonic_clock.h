// Real time for the emulated PC, from the monotonic clock: a wait for the
// retrace bit sleeps instead of spinning.
#pragma once

#include <chrono>
#include <thread>

#include "platform/virtual/clock.h"

struct monotonic_clock final : emulated_clock {
  std::chrono::steady_clock::time_point start =
      std::chrono::steady_clock::now();

  int64_t now_ns() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now() - start)
        .count();
  }
  void sleep_until_ns(int64_t deadline) override {
    std::this_thread::sleep_until(start + std::chrono::nanoseconds(deadline));
  }
};
