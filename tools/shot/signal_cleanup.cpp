#include "tools/shot/signal_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/shot/frame_names.h"
#include "tools/shot/output_file.h"

static const int FATAL_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT,  SIGTERM,
                                    SIGPIPE, SIGALRM, SIGUSR1,  SIGUSR2,
                                    SIGXCPU, SIGXFSZ, SIGVTALRM};

// Read by the handler; set while the signals are held.
static volatile sig_atomic_t remove_in = -1;
static volatile sig_atomic_t remove_frames_in = -1;
static char remove_name[TEMPORARY_NAME_SIZE];

static void remove_temporary() {
  int folder = remove_in;
  if (folder < 0) return;
  int frames = remove_frames_in;
  // The frames are written in order and none is removed before the run
  // ends, so the first one missing comes after the last.
  char name[FRAME_NAME_SIZE];
  for (size_t i = 0; frames >= 0; ++i) {
    format_frame_name(name, i, FRAME_NUMBER_MIN_WIDTH);
    if (unlinkat(frames, name, 0) != 0) break;
  }
  unlinkat(folder, remove_name, frames >= 0 ? AT_REMOVEDIR : 0);
}

static void on_fatal_signal(int number) {
  int saved = errno;
  remove_temporary();
  // SA_RESETHAND has put back the default action and SA_NODEFER lets the
  // signal through at once: the process ends as the signal ends it.
  raise(number);
  errno = saved;
}

void install_signal_cleanup() {
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int number : FATAL_SIGNALS) {
    struct sigaction before;
    if (sigaction(number, nullptr, &before) == 0 &&
        before.sa_handler != SIG_IGN)
      sigaction(number, &action, nullptr);
  }
}

void remove_on_signal(int folder, const char* name, int frames) {
  std::strncpy(remove_name, name, sizeof remove_name - 1);
  remove_frames_in = frames;
  remove_in = folder;
}

void remove_nothing_on_signal() { remove_in = -1; }

void end_by_broken_pipe() {
  remove_temporary();
  signal(SIGPIPE, SIG_DFL);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
  raise(SIGPIPE);
  _exit(0);  // not reached: SIGPIPE ends the process
}

signals_held::signals_held() {
  sigset_t held;
  sigemptyset(&held);
  for (int number : FATAL_SIGNALS) sigaddset(&held, number);
  sigprocmask(SIG_BLOCK, &held, &before_);
}

signals_held::~signals_held() {
  if (!kept_) sigprocmask(SIG_SETMASK, &before_, nullptr);
}

bool signals_held::signal_waiting() {
  sigset_t waiting;
  sigpending(&waiting);
  for (int number : FATAL_SIGNALS)
    if (sigismember(&waiting, number)) return true;
  return false;
}
