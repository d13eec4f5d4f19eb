/*
 * Answers each poll from the hook, then the script, whose state wins when both set one.
 */
#include "platform/virtual/mouse.h"

#include <algorithm>

void mouse_device::move_to(int x, int y) {
  // Clearing the lowest bit makes 639 into 638.
  current.x = uint16_t(std::clamp(x, 0, int(MOUSE_X_MAX)) & ~1);
  current.y = uint16_t(std::clamp(y, 0, int(MOUSE_Y_MAX)));
}

mouse_state mouse_device::poll() {
  ++polls;
  if (before_poll) before_poll();
  if (!script.empty()) {
    mouse_state next = script.front();
    script.pop_front();
    move_to(next.x, next.y);
    current.buttons = next.buttons;
  }
  return current;
}
