#include "platform/windows/front_end.h"

#include <cstdio>
#include <string>

#include "platform/virtual/front_end_hooks.h"
#include "platform/windows/console.h"
#include "platform/windows/window.h"

constexpr uint8_t GRAPHICS_MODE = 0x13;
constexpr uint16_t STOP_BUTTONS = 1;  // as if the left button were pressed
constexpr uint16_t ENTER_KEY = 13;

static bool window_failed = false;

void connect_front_end(virtual_pc& pc, bool keys_without_console) {
  open_console();
  front_end_hooks hooks;
  hooks.console_sink = write_console;
  if (keys_without_console) {
    hooks.key_source = [] { return ENTER_KEY; };
  } else {
    hooks.key_source = read_console_key;
  }
  hooks.on_mode_set = [](uint8_t mode) {
    if (mode != GRAPHICS_MODE) {
      close_window();
      return;
    }
    std::string error;
    if (!open_window(error)) {
      std::fprintf(stderr, "zcube: %s\n", error.c_str());
      window_failed = true;
    }
  };
  hooks.on_refresh = [](const shown_frame& frame) { show_picture(frame); };
  // The window's messages are handled at the program's mouse poll, so they
  // are never more than a frame old. A closed window, or one that would not
  // open or show the picture, ends the run the way a button does, so that
  // it leaves through its own shutdown.
  hooks.poll_mouse = [](mouse_device& mouse) {
    window_input input = poll_window();
    mouse.move_to(input.position.x, input.position.y);
    mouse.current.buttons = input.buttons;
    if (input.failed) window_failed = true;
    if (input.closed || window_failed) mouse.current.buttons |= STOP_BUTTONS;
  };
  // With the cube at rest the program waits here instead of computing
  // frames that repeat the picture: for the pointer, a button or the
  // window's messages.
  hooks.wait_for_input = [](int64_t most_ns) {
    wait_for_window_event(int((most_ns + 999'999) / 1'000'000));
    return true;
  };
  attach_front_end(pc, hooks);
}

int finish_front_end() {
  stop_video();
  std::fflush(stdout);
  return window_failed ? 1 : 0;
}
