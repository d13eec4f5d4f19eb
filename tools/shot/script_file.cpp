/*
 * Turns a text script into mouse states, one line at a time and only on request. `next` asks
 * `read_line` for a line, which takes bytes from `buffer_` and calls `fill` when they run out, so
 * a pipe or terminal is read no sooner than a state is wanted. A read error, an overlong line or a
 * malformed one sets `failed_`, after which `next` reads nothing more and keeps returning
 * `failed`.
 */
#include "tools/shot/script_file.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/shot/options.h"
#include "tools/shot/output_file.h"

constexpr int MOUSE_WORD_MAX = 65535;
constexpr int WORDS_PER_STATE = 3;

mouse_script::~mouse_script() {
  // Standard input is not ours to close.
  if (own_fd_) close(fd_);
}

bool mouse_script::open(const std::string& path) {
  if (path == "-") {
    name_ = "standard input";
    fd_ = STDIN_FILENO;
    return true;
  }
  name_ = path;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    report_system_error("read", path);
    return false;
  }
  own_fd_ = true;
  return true;
}

// Overwrites `buffer_` from its start, so call it only once `start_` has reached `end_`.
bool mouse_script::fill() {
  for (;;) {
    ssize_t got = read(fd_, buffer_, sizeof buffer_);
    if (got > 0) {
      start_ = 0;
      end_ = size_t(got);
      return true;
    }
    if (got == 0) {
      at_end_ = true;
      return false;
    }
    // A standard input left non-blocking is waited on as a blocking one is.
    pollfd readable = {fd_, POLLIN, 0};
    if (errno == EAGAIN && poll(&readable, 1, -1) >= 0) continue;
    // If poll failed, errno is now its own, so an interrupted wait is retried like an interrupted
    // read.
    if (errno != EINTR) {
      report_system_error("read", name_);
      failed_ = true;
      return false;
    }
  }
}

bool mouse_script::read_line() {
  line_length_ = 0;
  ++line_number_;
  bool any = false;
  for (;;) {
    // A last line without a newline still counts, unless reading failed partway through it.
    if (start_ == end_ && (at_end_ || !fill())) return any && !failed_;
    any = true;
    const char* from = buffer_ + start_;
    const void* newline = std::memchr(from, '\n', end_ - start_);
    size_t count = newline ? size_t(static_cast<const char*>(newline) - from)
                           : end_ - start_;
    // The line end is not counted, a CR before the LF neither.
    size_t total = line_length_ + count;
    // One byte over the limit passes if it is a CR, so `line_` must hold SCRIPT_LINE_MAX + 1
    // bytes. With `count` 0 the CR came in an earlier buffer.
    if (total > SCRIPT_LINE_MAX &&
        !(total == SCRIPT_LINE_MAX + 1 &&
          (count > 0 ? from[count - 1] : line_[line_length_ - 1]) == '\r')) {
      std::fprintf(stderr, "zcube-shot: %s:%d: line too long\n", name_.c_str(),
                   line_number_);
      failed_ = true;
      return false;
    }
    std::memcpy(line_ + line_length_, from, count);
    line_length_ += count;
    start_ += count;
    if (newline) {
      ++start_;
      return true;
    }
  }
}

// A word of the line as a number; blanks separate words, '#' starts a
// comment, and any other byte, a zero byte too, belongs to a word.
static bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

mouse_script::result mouse_script::next(mouse_state& state) {
  while (!failed_ && read_line()) {
    int values[WORDS_PER_STATE];
    int words = 0;
    bool good = true;
    size_t at = 0;
    for (;;) {
      while (at < line_length_ && is_blank(line_[at])) ++at;
      if (at == line_length_ || line_[at] == '#') break;
      size_t word_start = at;
      while (at < line_length_ && !is_blank(line_[at]) && line_[at] != '#')
        ++at;
      char word[SCRIPT_LINE_MAX + 1];
      std::memcpy(word, line_ + word_start, at - word_start);
      word[at - word_start] = '\0';
      // The word count is tested first, so a fourth word never writes past `values`. parse_number
      // would stop at a zero byte, hence the search for one.
      good =
          good && words < WORDS_PER_STATE &&
          std::memchr(line_ + word_start, '\0', at - word_start) == nullptr &&
          parse_number(word, 0, MOUSE_WORD_MAX, values[words]);
      ++words;
    }
    // Blank and comment-only lines give no state but are still numbered; "10 20 1#x" gives 10, 20,
    // 1.
    if (words == 0) continue;
    if (!good || words != WORDS_PER_STATE) {
      std::fprintf(stderr,
                   "zcube-shot: %s:%d: expected X Y BUTTONS, three whole "
                   "numbers 0..%d\n",
                   name_.c_str(), line_number_, MOUSE_WORD_MAX);
      failed_ = true;
      break;
    }
    state = {uint16_t(values[0]), uint16_t(values[1]), uint16_t(values[2])};
    return result::state;
  }
  return failed_ ? result::failed : result::end;
}
