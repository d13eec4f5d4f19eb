#include "tools/shot/signal_cleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/shot/frame_names.h"

static const int FATAL_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT,  SIGTERM,
                                    SIGPIPE, SIGALRM, SIGUSR1,  SIGUSR2,
                                    SIGXCPU, SIGXFSZ, SIGVTALRM};

enum : int { REMOVE_NOTHING, REMOVE_FILE, REMOVE_FOLDER };

// Read by the handler: the path is complete before `remove_kind` says what
// it is, and `remove_kind` is cleared before the path changes.
static char remove_path[PATH_MAX];
static volatile sig_atomic_t remove_kind = REMOVE_NOTHING;
static volatile sig_atomic_t frames_started = 0;

static void remove_temporary() {
  if (remove_kind == REMOVE_FILE) {
    unlink(remove_path);
  } else if (remove_kind == REMOVE_FOLDER) {
    int folder = open(remove_path, O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
      char name[FRAME_NAME_SIZE];
      for (sig_atomic_t i = 0; i < frames_started; ++i) {
        format_frame_name(name, size_t(i), FRAME_NUMBER_MIN_WIDTH);
        unlinkat(folder, name, 0);
      }
      close(folder);
    }
    rmdir(remove_path);
  }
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
  for (int number : FATAL_SIGNALS) {
    struct sigaction before;
    if (sigaction(number, nullptr, &before) != 0 ||
        before.sa_handler == SIG_IGN)
      continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(number, &action, nullptr);
  }
}

static void set_path(const std::string& path, int kind) {
  remove_kind = REMOVE_NOTHING;
  if (path.size() >= sizeof remove_path) return;  // the system refuses it
  std::memcpy(remove_path, path.c_str(), path.size() + 1);
  remove_kind = kind;
}

void remove_file_on_signal(const std::string& path) {
  set_path(path, REMOVE_FILE);
}

void remove_folder_on_signal(const std::string& path) {
  remove_kind = REMOVE_NOTHING;
  frames_started = 0;
  set_path(path, REMOVE_FOLDER);
}

void note_frame_started(size_t index) {
  frames_started = sig_atomic_t(index + 1);
}

void remove_nothing_on_signal() { remove_kind = REMOVE_NOTHING; }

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

signals_held::~signals_held() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
