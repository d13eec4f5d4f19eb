// What a front end (the Linux terminal and window, the web page) attaches to
// the emulated PC: the places where the machine meets the person using it.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/virtual/mouse.h"
#include "platform/virtual/pc.h"
#include "platform/virtual/screen.h"

struct front_end_hooks {
  // Console text, as the program writes it.
  std::function<void(const char* text)> console_sink;
  // A key for a read that finds none queued; waits until there is one.
  std::function<uint16_t()> key_source;
  // After every video mode set, with the new mode: a front end shows a
  // picture for mode 13h and takes it away for text mode.
  std::function<void(uint8_t mode)> on_mode_set;
  // Every refresh in mode 13h, whether or not the picture changed. The
  // refresh happens when the emulated clock has passed a start of retrace,
  // which the machine notices when the program polls the retrace bit
  // (port 3DAh) inside present_frame: so the picture is drawn from inside
  // that poll, on the program's own thread, before the frame it waits for
  // is copied.
  std::function<void(const shown_frame& frame)> on_refresh;
  // Before each mouse poll, once per frame: sets the mouse's position and
  // buttons from the front end's pointer (mouse.move_to, current.buttons).
  std::function<void(mouse_device& mouse)> poll_mouse;
  // Called at a mouse poll instead of returning to the program when its
  // frames can only repeat the picture shown (rest_watch.h), and again
  // until poll_mouse gives another state: waits until the pointer or a
  // button may have changed. `most_ns` is the emulated time to the next
  // refresh: a front end that learns of a change only by asking waits no
  // longer than that, one that is told of every change (the web page, the
  // Linux window under the pointer) may wait longer. After each wait the
  // machine runs to the next refresh, at which the screen is refreshed as
  // always, and polls again. Returns false, without waiting, when the front
  // end would rather the program went on computing frames (its window is to
  // be drawn anew). Unset, the program computes every frame.
  std::function<bool(int64_t most_ns)> wait_for_input;
  // Whether the screen also keeps every frame shown (for tests); a front
  // end shows frames as they come, and a long run must not pile them up.
  bool keep_frames = false;
};

// Attaches the hooks to the machine's devices.
void attach_front_end(virtual_pc& pc, const front_end_hooks& hooks);
