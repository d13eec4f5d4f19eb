#include "platform/virtual/keyboard.h"

#include <cstdio>
#include <cstdlib>

uint16_t keyboard_device::read() {
  ++reads;
  if (!queued.empty()) {
    uint16_t code = queued.front();
    queued.pop_front();
    return code;
  }
  if (when_empty) return when_empty();
  // Waiting here would hang whoever drives the machine.
  std::fprintf(stderr, "emulated keyboard: key read with no key queued\n");
  std::abort();
}
