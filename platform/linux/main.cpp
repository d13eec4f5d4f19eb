// zcube on Linux: the prompt on the terminal, the cube in a window.
#include <cstdio>
#include <string>

#include "driver/demo.h"
#include "platform/desktop/command_line.h"
#include "platform/linux/front_end.h"
#include "platform/linux/help_text.h"
#include "platform/linux/terminal.h"
#include "platform/linux/window.h"
#include "platform/virtual/monotonic_clock.h"

int main(int argc, char** argv) {
  keep_standard_descriptors_open();
  int status = 0;
  bool window_at_once = false;
  // Comes before start_video, so a command line answered here ends the program with its own status
  // even where no window can be opened.
  if (answer_command_line(argc, argv, LINUX_HELP, status, window_at_once))
    return status;
  std::string reason;
  if (!start_video(reason)) {
    std::fprintf(stderr, "zcube: cannot open a window: %s\n", reason.c_str());
    return 1;
  }
  // Handed on by address, so it must live in main until demo_main and finish_front_end have both
  // returned.
  monotonic_clock clock;
  connect_front_end(reset_pc(&clock), window_at_once);
  demo_main();
  return finish_front_end();
}
