/*
 * Decides from the arguments whether the program runs or only prints something and ends. Only the
 * --help and --version answers go to standard output and pass through print and answer, which turn
 * a failed write into exit status 1; usage errors go to standard error with status 2.
 */
#include "platform/desktop/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

const char USAGE[] = "usage: zcube [--window | --help | --version]\n";

// The text, and whether it all reached standard output.
static bool print(const char* text) {
  // Flushing here brings out a write error that buffering would otherwise hide until after the
  // exit status was chosen.
  return std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
}

static int answer(bool written) {
  if (written) return 0;
  std::fprintf(stderr, "zcube: cannot write: %s\n", std::strerror(errno));
  return EXIT_FAILED;
}

bool answer_command_line(int argc, char** argv, const char* details,
                         int& status, bool& window_at_once) {
  window_at_once = false;
  if (argc <= 1) return false;
  if (argc == 2 && std::strcmp(argv[1], "--window") == 0) {
    window_at_once = true;
    return false;
  }
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    // The details are skipped when the usage could not be written, so errno still belongs to the
    // failed write.
    status = answer(print(USAGE) && print(details));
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
