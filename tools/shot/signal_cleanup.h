// What a fatal signal must not leave behind: the named temporary file or
// frame folder of an output being written, reached through the descriptor
// of its folder and removed with async-signal-safe calls only, before the
// signal ends the process as it would have.
#pragma once

#include <signal.h>

// Catches the fatal signals that can be caught (hang-up, interrupt, quit,
// termination, broken pipe, alarms, user signals, CPU and file size
// limits); one ignored at start stays ignored.
void install_signal_cleanup();

// From now on a fatal signal removes the entry `name` of the folder open at
// `folder`: a file, or with `frames` >= 0 the temporary frame folder open
// there, after the frames written in it from frame 0 on, with the fewest
// digits. Both are called with the signals held.
void remove_on_signal(int folder, const char* name, int frames = -1);
void remove_nothing_on_signal();

// For a write that failed with EPIPE (SIGPIPE being ignored): ends the
// process quietly, as a closed pipe ends the tools of a pipeline, by
// SIGPIPE's default action once the temporary is removed.
[[noreturn]] void end_by_broken_pipe();

// Holds back the fatal signals while it lives; one that came meanwhile is
// delivered when it ends. After keep() they stay held to the end of the
// process: the output is in place, and a signal that comes too late to stop
// the run does not make its status say otherwise.
class signals_held {
 public:
  signals_held();
  ~signals_held();
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;

  // Whether a fatal signal waits: the run is to end, its output as it was.
  static bool signal_waiting();
  void keep() { kept_ = true; }

 private:
  sigset_t before_;
  bool kept_ = false;
};
