// The emulated PC as a person uses it at a desktop: console text and keys
// from the platform's console or terminal, the screen in a window, the
// mouse from the window's pointer. Each platform hands over its own parts;
// the wiring to the machine's devices is the same everywhere.
#pragma once

#include <cstdint>
#include <string>

#include "platform/desktop/window_geometry.h"
#include "platform/virtual/pc.h"

// The mouse as its driver would report it after a window's events were
// handled. A button pressed and let go since the last poll counts as
// pressed. `closed` once the window was closed; `failed` once the picture
// could not be shown or the display failed, which has then been printed as
// a `zcube: ...` line.
struct window_input {
  driver_position position;
  uint16_t buttons;  // bit 0 left, bit 1 right, bit 2 middle
  bool closed;
  bool failed;
};

struct desktop_parts {
  // The console: opened before the program runs, written unbuffered, and
  // read one key at a time as the PC's keyboard gives them.
  void (*open_console)();
  void (*write_console)(const char* text);
  uint16_t (*read_key)();
  // The signal that asks the run to end, 0 for none; null where the
  // platform has no such signals.
  int (*stop_signal)();
  // The window, opened with mode 13h and closed with text mode;
  // open_window fails with `error` the message after "zcube: ".
  bool (*open_window)(std::string& error);
  void (*close_window)();
  void (*show_picture)(const shown_frame& frame);
  window_input (*poll_window)();
  // Waits for the window's next event or `timeout_ms`; false, without a
  // wait, when the window is to be drawn anew at the next refresh.
  bool (*wait_for_window_event)(int timeout_ms);
};

// Attaches `parts` to the machine's devices. Call after the platform's
// video started, before the program runs. With `keys_without_console`
// every key read is answered with Enter and the console is never read: the
// prompt goes on to the window at once, as a tap on the web page does.
void connect_desktop(virtual_pc& pc, const desktop_parts& parts,
                     bool keys_without_console);

// Whether the window did not open, could not show the picture or lost its
// display: the run has ended, and the process ends with status 1.
bool desktop_window_failed();
