/*
 * Compares the whole argument list with three accepted forms and either lets the program run or
 * settles the exit status here. Options count only when alone, so --window --help is refused as
 * too many arguments. Output that cannot be written turns --help and --version into a failure with
 * status 1.
 */
#include "platform/linux/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

const char USAGE[] = "usage: zcube [--window | --help | --version]\n";

const char DETAILS[] =
    "\n"
    "Shows a solid cube, shaded by depth, in a window that behaves like a\n"
    "VGA PC, and lets the mouse turn it. zcube first prints its title on\n"
    "the terminal and waits for a key: Esc ends it, any other key opens\n"
    "the window. With --window (as from the menu) the window opens at\n"
    "once, as if a key other than Esc had been pressed.\n"
    "\n"
    "  moving the pointer  turns the cube (left, right) and tilts it (up,\n"
    "                      down)\n"
    "  a mouse button      ends the run, as closing the window does\n"
    "  Alt+Enter           full screen and back\n"
    "\n"
    "  --window   answer the prompt without the terminal, open the window\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Exit status: 0 done, 1 no window could be opened or the display\n"
    "failed, 2 bad arguments; 129, 130, 131 or 143 when SIGHUP, SIGINT\n"
    "(Ctrl-C), SIGQUIT or SIGTERM (kill) ended the run.\n";

// The text, and whether it all reached standard output.
static bool print(const char* text) {
  // fputs may only fill the buffer, so a full disk can show up first at the flush.
  return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
}

// Reads errno as the failed write left it, so nothing may come between print and this call.
static int answer(bool written) {
  if (written) return 0;
  std::fprintf(stderr, "zcube: cannot write: %s\n", std::strerror(errno));
  return EXIT_FAILED;
}

bool answer_command_line(int argc, char** argv, int& status,
                         bool& window_at_once) {
  window_at_once = false;
  // Also covers an argc of 0, where argv[1] must not be read. status keeps the caller's value
  // whenever false is returned.
  if (argc <= 1) return false;
  if (argc == 2 && std::strcmp(argv[1], "--window") == 0) {
    window_at_once = true;
    return false;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    // A failed first print skips the second, which keeps its errno for the message.
    status = answer(print(USAGE) && print(DETAILS));
  } else if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    status = answer(print("zcube " ZCUBE_VERSION "\n"));
  } else {
    if (argc == 2)
      std::fprintf(stderr, "zcube: unknown argument '%s'\n", argv[1]);
    else
      std::fputs("zcube: too many arguments\n", stderr);
    std::fputs(USAGE, stderr);
    status = EXIT_USAGE;
  }
  return true;
}
