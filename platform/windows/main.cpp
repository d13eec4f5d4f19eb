// zcube on Windows: the prompt in the console, the cube in a window.
#include <cstdio>
#include <string>

#include "driver/demo.h"
#include "platform/desktop/command_line.h"
#include "platform/windows/console.h"
#include "platform/windows/front_end.h"
#include "platform/windows/help_text.h"
#include "platform/windows/timer_clock.h"
#include "platform/windows/window.h"

int main(int argc, char** argv) {
  int status = 0;
  bool window_at_once = false;
  if (answer_command_line(argc, argv, WINDOWS_HELP, status, window_at_once))
    return status;
  // Started from a shortcut, the window alone: the console that Windows
  // opened for the program goes away. One it shares with a command prompt
  // stays.
  if (window_at_once) leave_own_console();
  std::string reason;
  if (!start_video(reason)) {
    std::fprintf(stderr, "zcube: cannot open a window: %s\n", reason.c_str());
    return 1;
  }
  timer_clock clock;
  connect_front_end(reset_pc(&clock), window_at_once);
  demo_main();
  return finish_front_end();
}
