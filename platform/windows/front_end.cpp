/*
 * Fills a table of callbacks with the Windows console and window functions and hands it to the
 * shared desktop layer along with the machine; at the end, closes the window, flushes the output
 * and derives the exit status.
 */
#include "platform/windows/front_end.h"

#include <cstdio>

#include "platform/desktop/front_end.h"
#include "platform/windows/console.h"
#include "platform/windows/window.h"

void connect_front_end(virtual_pc& pc, bool keys_without_console) {
  desktop_parts parts{};
  parts.open_console = open_console;
  parts.write_console = write_console;
  parts.read_key = read_console_key;
  parts.open_window = open_window;
  parts.close_window = close_window;
  parts.show_picture = show_picture;
  parts.poll_window = poll_window;
  parts.wait_for_window_event = wait_for_window_event;
  connect_desktop(pc, parts, keys_without_console);
}

int finish_front_end() {
  stop_video();
  std::fflush(stdout);
  return desktop_window_failed() ? 1 : 0;
}
