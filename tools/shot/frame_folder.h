// A folder of numbered PNG frames (see frame_names.h) that ends holding
// exactly one run's frames or, when the run fails, as it was before.
//
// The frames are written into a temporary folder as they come: beside the
// folder when it does not exist yet, renamed into its place at the end;
// inside it when it does. An existing folder is locked from open to finish,
// so that runs into it take turns, and takes the frames in one step that
// can be undone: its frame-NNNN.png files are first moved aside into the
// temporary folder, and a failure, or a fatal signal, before all of this
// run's are in moves everything back. Other files are left alone. What a
// killed run left there is put back, or finished, before anything else.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>

#include "platform/virtual/screen.h"
#include "tools/shot/frame_names.h"
#include "tools/shot/output_file.h"

class frame_folder {
 public:
  frame_folder() = default;
  ~frame_folder() { discard(); }  // of what was not finished
  frame_folder(const frame_folder&) = delete;
  frame_folder& operator=(const frame_folder&) = delete;

  // Each call below says on stderr what failed, once, and returns false;
  // after a failure the temporary folder is gone.
  bool open(const std::string& path);
  bool add(const shown_frame& frame);
  // Names the frames with as many digits as their number needs and puts
  // them in place.
  bool finish();
  // A failure with the reason `error`, an errno value.
  bool fail(int error = errno);

 private:
  // Says "cannot WHAT NAME: REASON" once, and discards the run.
  bool fail(const std::string& name, const char* what = "write",
            int error = errno);
  bool swap_in();
  void discard();

  std::string path_;  // as given, without a trailing slash
  int folder_ = -1;   // the existing folder, or where the new one goes
  std::string base_;  // the new folder's name there
  bool existed_ = false;
  char temporary_[TEMPORARY_NAME_SIZE] = "";  // in folder_
  int temporary_fd_ = -1;
  int width_ = FRAME_NUMBER_MIN_WIDTH;  // of the names in place
  size_t written_ = 0;
  bool failed_ = false;
};
