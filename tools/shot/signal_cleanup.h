// What a fatal signal must not leave behind: the named temporary file or
// frame folder of an output still being written, reached through the
// descriptor of the folder that holds it. The handler removes it with
// async-signal-safe calls only and then lets the signal end the process as
// it would have.
#pragma once

#include <signal.h>

// Catches the signals whose default action ends the process and that can be
// caught (hang-up, interrupt, quit, termination, broken pipe, alarms, user
// signals, CPU and file size limits); a signal ignored at start stays
// ignored.
void install_signal_cleanup();

// From now on a fatal signal removes the entry `name` of the folder open at
// `folder`: a file, or with `frames` >= 0 the temporary frame folder open
// there, after the frames written in it from frame 0 on, with the fewest
// digits.
void remove_on_signal(int folder, const char* name, int frames = -1);
void remove_nothing_on_signal();

// Ends the process quietly, as a closed pipe ends the tools of a pipeline:
// removes what is temporary and lets SIGPIPE end it by its default action.
// For a write that failed with EPIPE, which it does only while SIGPIPE is
// ignored.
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

  // Whether a fatal signal is waiting: the run is to end, leaving its
  // output as it was.
  static bool signal_waiting();
  void keep() { kept_ = true; }

 private:
  sigset_t before_;
  bool kept_ = false;
};
