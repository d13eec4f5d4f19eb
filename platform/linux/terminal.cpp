#include "platform/linux/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "platform/linux/key_decoder.h"

static volatile sig_atomic_t arrived_signal = 0;
// Written by the signal handler, so that a key read waiting in poll()
// wakes up.
static int wake_pipe[2] = {-1, -1};

static bool input_is_terminal = false;
static termios found_settings;
// Set while the terminal is raw, so that a signal handler knows whether
// the settings need putting back.
static volatile sig_atomic_t settings_changed = 0;

static key_decoder decoder;
// The raw settings of the key read in progress, to go back to after a stop.
static termios raw_settings;

static void put_back_settings() {
  if (settings_changed) {
    tcsetattr(STDIN_FILENO, TCSANOW, &found_settings);
    settings_changed = 0;
  }
}

static void on_stop_signal(int signal) {
  if (arrived_signal != 0) {
    // A second one: the run did not end in time, so end it here. Only
    // async-signal-safe calls.
    put_back_settings();
    ::signal(signal, SIG_DFL);
    raise(signal);
    return;
  }
  arrived_signal = signal;
  int saved_errno = errno;
  char byte = 0;
  ssize_t ignored = write(wake_pipe[1], &byte, 1);
  (void)ignored;
  errno = saved_errno;
}

// Ctrl-Z (or `kill -TSTP`) while the terminal is raw: the settings go
// back for the shell, the process stops as it would by default, and on
// `fg` the key read goes on raw. Only async-signal-safe calls.
static void on_terminal_stop(int) {
  int saved_errno = errno;
  bool was_raw = settings_changed;
  put_back_settings();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  struct sigaction own;
  sigaction(SIGTSTP, &action, &own);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(SIGTSTP);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &unblock, nullptr);
  sigaction(SIGTSTP, &own, nullptr);
  if (was_raw) {
    // Settings changed while stopped are the ones to put back later.
    tcgetattr(STDIN_FILENO, &found_settings);
    settings_changed = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw_settings) != 0) {
      settings_changed = 0;
    }
  }
  errno = saved_errno;
}

void keep_standard_descriptors_open() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free number: this one.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd && opened >= 0) close(opened);
  }
}

void open_terminal() {
  if (isatty(STDOUT_FILENO)) setvbuf(stdout, nullptr, _IONBF, 0);
  input_is_terminal = tcgetattr(STDIN_FILENO, &found_settings) == 0;

  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking call returns early and the flag is seen.
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    sigaction(signal, &action, nullptr);
  action.sa_handler = on_terminal_stop;
  sigaction(SIGTSTP, &action, nullptr);
}

void write_console(const char* text) { std::fputs(text, stdout); }

int stop_signal() { return arrived_signal; }

void end_by_signal(int signal) {
  put_back_settings();
  std::fflush(stdout);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal);
  _exit(128 + signal);  // only if the signal did not end the process
}

namespace {

// Standard input, one byte at a time, waiting in poll() together with the
// wake pipe of the stop signals.
struct standard_input final : byte_source {
  int next_byte(int timeout_ms) override {
    for (;;) {
      if (arrived_signal) end_by_signal(arrived_signal);
      pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
      int ready = poll(fds, wake_pipe[0] >= 0 ? 2 : 1, timeout_ms);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return END_OF_INPUT;
      }
      if (ready == 0) return NO_BYTE_IN_TIME;
      if (arrived_signal) end_by_signal(arrived_signal);
      unsigned char byte;
      ssize_t got = ::read(STDIN_FILENO, &byte, 1);
      if (got == 1) return byte;
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return END_OF_INPUT;  // end of file, or the terminal has gone
    }
  }
};

// Raw input for the length of one key read.
struct raw_terminal {
  raw_terminal() {
    if (!input_is_terminal) return;
    // Read afresh: someone may have changed the settings since the start.
    if (tcgetattr(STDIN_FILENO, &found_settings) != 0) return;
    termios raw = found_settings;
    // Keys arrive one by one, unechoed; Ctrl-C, Ctrl-Z, Ctrl-S, Ctrl-V are
    // keys like any other; Enter is carriage return, as on the PC.
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~tcflag_t(IXON | ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_settings = raw;
    settings_changed = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) settings_changed = 0;
  }
  ~raw_terminal() { put_back_settings(); }
};

}  // namespace

uint16_t read_terminal_key() {
  // Whatever was written before the read is on the screen first, even
  // when standard output is a pipe.
  std::fflush(stdout);
  standard_input input;
  if (!input_is_terminal) {
    // Not a terminal: no sequences to decode, a key is one byte.
    int b = input.next_byte(-1);
    return b < 0 ? ESC_CODE : uint16_t(b);
  }
  // The scan code after a 0 is given without touching the terminal.
  if (decoder.pending_scan_code >= 0) return decoder.read(input);
  raw_terminal raw;
  return decoder.read(input);
}
