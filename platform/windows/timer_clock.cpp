#include "platform/windows/timer_clock.h"

#include <windows.h>
// After windows.h.
#include <timeapi.h>

// Older headers lack it; Windows 10 1803 and later (and Wine) know it.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

static int64_t ticks() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return count.QuadPart;
}

timer_clock::timer_clock() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  ticks_per_second = frequency.QuadPart;
  start_ticks = ticks();
  timer = CreateWaitableTimerExW(nullptr, nullptr,
                                 CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                 TIMER_ALL_ACCESS);
  if (!timer) {
    // A Windows without high-resolution timers: an ordinary one, with the
    // system's timer at its finest for as long as the program runs.
    timeBeginPeriod(1);
    timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }
}

timer_clock::~timer_clock() {
  if (timer) CloseHandle(timer);
}

int64_t timer_clock::now_ns() {
  int64_t elapsed = ticks() - start_ticks;
  // In two steps, so that nothing overflows in a long run.
  int64_t seconds = elapsed / ticks_per_second;
  int64_t rest = elapsed % ticks_per_second;
  return seconds * 1'000'000'000 + rest * 1'000'000'000 / ticks_per_second;
}

void timer_clock::sleep_until_ns(int64_t deadline) {
  // A wait that ends a little early (the timer's own resolution) waits
  // again for the rest: the machine relies on the deadline having passed.
  for (int64_t wait_ns = deadline - now_ns(); wait_ns > 0;
       wait_ns = deadline - now_ns()) {
    // Relative times are negative, in units of 100 ns, rounded up.
    LARGE_INTEGER due;
    due.QuadPart = -((wait_ns + 99) / 100);
    if (timer && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
      WaitForSingleObject(timer, INFINITE);
    } else {
      Sleep(DWORD((wait_ns + 999'999) / 1'000'000));
    }
  }
}
