#include "platform/web/page_clock.h"

#include <emscripten.h>

#include <cmath>

#include "platform/virtual/vga.h"

// Further behind than this, the page was held up (a hidden tab, a key
// awaited at the prompt, the pointer awaited at rest): carry on from now
// rather than race to catch up.
constexpr double MAX_LATE_MS = double(FRAME_PS) / 1e9;

page_clock::page_clock() : origin_ms(emscripten_get_now()) {}

void page_clock::sleep_until_ns(int64_t deadline) {
  if (deadline <= time_ns) return;
  double due_ms = origin_ms + double(deadline) / 1e6;
  double early_ms = due_ms - emscripten_get_now();
  if (early_ms > 0) {
    emscripten_sleep(unsigned(std::ceil(early_ms)));
  } else if (-early_ms > MAX_LATE_MS) {
    origin_ms -= early_ms;
  }
  time_ns = deadline;
}
