// What a fatal signal must not leave behind: the temporary file or frame
// folder of an output still being written. The handler removes it with
// async-signal-safe calls only and then lets the signal end the process as
// it would have.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>

// Catches the signals whose default action ends the process and that can be
// caught (hang-up, interrupt, quit, termination, broken pipe, alarms, user
// signals, CPU and file size limits); a signal ignored at start stays
// ignored.
void install_signal_cleanup();

// From now on a fatal signal removes the file `path`.
void remove_file_on_signal(const std::string& path);
// From now on a fatal signal removes the frames numbered below
// `frames_started` (see note_frame_started) from the folder `path`, named
// with the fewest digits, and then the folder.
void remove_folder_on_signal(const std::string& path);
// Frame `index` is about to be created in the folder.
void note_frame_started(size_t index);
// Nothing temporary is left to remove.
void remove_nothing_on_signal();

// Ends the process quietly, as a closed pipe ends the tools of a pipeline:
// removes what is temporary and lets SIGPIPE end it by its default action.
// For a write that failed with EPIPE, which it does only while SIGPIPE is
// ignored.
[[noreturn]] void end_by_broken_pipe();

// Holds back the fatal signals while it lives, so that a step that creates
// or moves a temporary and the note of it happen together; a signal that
// came meanwhile is delivered when it ends.
class signals_held {
 public:
  signals_held();
  ~signals_held();
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;

 private:
  sigset_t before_;
};
