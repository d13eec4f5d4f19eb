// A folder of numbered PNG frames (see frame_names.h) that ends holding
// exactly one run's frames or, when the run fails, as it was before.
//
// The frames are written as they come into a temporary folder: beside the
// folder when it does not exist yet, renamed into its place at the end;
// inside it when it does. Into an existing folder they go at the end in one
// step that can be undone: the entries they replace are first moved aside
// into the temporary folder, and any failure moves everything back. Only
// when all are in place are the set-aside entries and the frames of earlier
// runs that remain (any frame-NNNN.png that is not one of this run's)
// removed. Other files in the folder are left alone.
#pragma once

#include <cstddef>
#include <string>

#include "platform/virtual/screen.h"
#include "tools/shot/frame_names.h"

class frame_folder {
 public:
  frame_folder() = default;
  ~frame_folder();  // discards what was not finished
  frame_folder(const frame_folder&) = delete;
  frame_folder& operator=(const frame_folder&) = delete;

  // Each call below says on stderr what failed, once, and returns false;
  // after a failure the temporary folder is gone.
  bool open(const std::string& path);
  bool add(const shown_frame& frame);
  // Names the frames with as many digits as their number needs and puts
  // them in place.
  bool finish();
  // A failure with the reason `error` (an errno value) found by the caller.
  bool fail(int error);

 private:
  bool fail(const char* what, const std::string& name);
  bool widen_names();
  bool move_into_place();
  void remove_earlier_frames(int folder);
  void discard();
  // The temporary folder is gone or has become the folder: nothing is
  // left to remove, on a signal either.
  void forget_temporary();

  std::string path_;       // as given, without a trailing slash
  std::string target_;     // where a new folder goes
  std::string temporary_;  // empty when there is nothing to clean up
  bool existed_ = false;
  int width_ = FRAME_NUMBER_MIN_WIDTH;  // of the names in place
  int temporary_fd_ = -1;
  size_t written_ = 0;
  bool failed_ = false;
};
