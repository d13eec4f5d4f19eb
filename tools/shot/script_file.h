// Mouse scripts: one state "X Y BUTTONS" a line, in the driver's units.
// Blank lines are skipped and '#' starts a comment.
#pragma once

#include <cstddef>
#include <string>

#include "platform/virtual/mouse.h"

// No line that holds three numbers and a short comment needs more; a longer
// one is refused as soon as it is seen to be longer, so that a file without
// line ends (/dev/zero, say) is not read on.
constexpr size_t SCRIPT_LINE_MAX = 256;

// A script read one state at a time, as the run needs them, so that a
// script on a pipe is used as it comes and an endless one needs no more
// memory than a short one.
class mouse_script {
 public:
  mouse_script() = default;
  ~mouse_script();
  mouse_script(const mouse_script&) = delete;
  mouse_script& operator=(const mouse_script&) = delete;

  // Opens `path`; "-" is standard input. Says why on stderr when it fails.
  bool open(const std::string& path);

  enum class result { state, end, failed };
  // The next state, the end of the script, or a failure said on stderr
  // ("FILE:LINE: ..." for a bad line).
  result next(mouse_state& state);

 private:
  // The next line without its line end into line_; false at the end or on
  // a failure (failed_ set).
  bool read_line();
  bool fill();

  std::string name_;  // as the messages give it
  int fd_ = -1;
  bool own_fd_ = false;
  bool failed_ = false;
  bool at_end_ = false;
  int line_number_ = 0;
  char buffer_[4096];
  size_t start_ = 0, end_ = 0;      // the bytes of buffer_ not yet taken
  char line_[SCRIPT_LINE_MAX + 1];  // and a CR
  size_t line_length_ = 0;
};
