#include "platform/desktop/front_end.h"

#include <cstdio>

#include "platform/virtual/front_end_hooks.h"

constexpr uint8_t GRAPHICS_MODE = 0x13;
constexpr uint16_t STOP_BUTTONS = 1;  // as if the left button were pressed
constexpr uint16_t ENTER_KEY = 13;

// The platform's console and window, for the hooks.
static desktop_parts parts{};
// The window did not open, could not show the picture or lost its
// display: the run ends, with status 1.
static bool window_failed = false;

static bool stop_asked() { return parts.stop_signal && parts.stop_signal(); }

void connect_desktop(virtual_pc& pc, const desktop_parts& given,
                     bool keys_without_console) {
  parts = given;
  window_failed = false;
  parts.open_console();
  front_end_hooks hooks;
  hooks.console_sink = parts.write_console;
  if (keys_without_console) {
    hooks.key_source = [] { return ENTER_KEY; };
  } else {
    hooks.key_source = parts.read_key;
  }
  hooks.on_mode_set = [](uint8_t mode) {
    if (mode != GRAPHICS_MODE) {
      parts.close_window();
      return;
    }
    std::string error;
    if (!parts.open_window(error)) {
      std::fprintf(stderr, "zcube: %s\n", error.c_str());
      window_failed = true;
    }
  };
  hooks.on_refresh = [](const shown_frame& frame) {
    parts.show_picture(frame);
  };
  // The window's events are handled at the program's mouse poll, so they
  // are never more than a frame old. A closed window, a stop signal or a
  // window that would not open end the run the way a button does, so that
  // it leaves through its own shutdown.
  hooks.poll_mouse = [](mouse_device& mouse) {
    window_input input = parts.poll_window();
    mouse.move_to(input.position.x, input.position.y);
    mouse.current.buttons = input.buttons;
    if (input.failed) window_failed = true;
    if (input.closed || stop_asked() || window_failed) {
      mouse.current.buttons |= STOP_BUTTONS;
    }
  };
  // With the cube at rest the program waits here instead of computing
  // frames that repeat the picture: for the pointer, a button or the
  // window's events, longer than to the next refresh where the window
  // notices the pointer's moves itself.
  hooks.wait_for_input = [](int64_t most_ns) {
    return parts.wait_for_window_event(int((most_ns + 999'999) / 1'000'000));
  };
  attach_front_end(pc, hooks);
}

bool desktop_window_failed() { return window_failed; }
