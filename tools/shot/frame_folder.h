// A folder of numbered PNG frames (see frame_names.h) that ends holding
// exactly one run's frames or, when the run fails, as it was before.
//
// The frames are written into a temporary folder: beside the folder when it
// does not exist yet, renamed into its place at the end; inside it when it
// does, and then moved into it one by one, after which the frames of
// earlier runs that remain (any frame-NNNN.png that is not one of this
// run's) are removed. Other files in the folder are left alone.
#pragma once

#include <cstddef>
#include <string>

#include "platform/virtual/screen.h"

class frame_folder {
 public:
  frame_folder() = default;
  ~frame_folder();  // discards what was not finished
  frame_folder(const frame_folder&) = delete;
  frame_folder& operator=(const frame_folder&) = delete;

  // Each call below says on stderr what failed, once, and returns false;
  // after a failure the temporary folder is gone.
  // `frames`: how many the run can show at most, which sets the width of
  // the numbers.
  bool open(const std::string& path, size_t frames);
  bool add(const shown_frame& frame);
  bool finish();
  // A failure with the reason `error` (an errno value) found by the caller.
  bool fail(int error);

 private:
  bool fail(const char* what, const std::string& name);
  bool move_into_place();
  void remove_earlier_frames(int folder);
  void discard();
  // The temporary folder is gone or has become the folder: nothing is
  // left to remove, on a signal either.
  void forget_temporary();

  std::string path_;       // as given
  std::string target_;     // where a new folder goes
  std::string temporary_;  // empty when there is nothing to clean up
  bool existed_ = false;
  int width_ = 0;
  int temporary_fd_ = -1;
  size_t written_ = 0;
  bool failed_ = false;
};
