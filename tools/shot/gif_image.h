// Shown frames as one animated GIF, written out frame by frame.
#pragma once

#include <array>
#include <cstdint>

#include "platform/virtual/screen.h"
#include "tools/shot/output_file.h"

struct GifFileType;

// The monitor shows a frame for 1/70 s, which GIF cannot say; 2/100 s is
// the shortest delay that viewers honour.
constexpr int GIF_FRAME_DELAY_CS = 2;

// 320x200, looping for ever, the global colour map the first frame's DAC as
// shown. Each later frame stores only the rectangle that changed and leaves
// the rest of the picture in place; a frame whose palette differs is stored
// whole with a colour map of its own. Only the frame before is kept, so the
// memory needed does not grow with the number of frames.
class gif_writer {
 public:
  // Writes into `file`, which is open and outlives the writer.
  explicit gif_writer(output_file& file);
  ~gif_writer();
  gif_writer(const gif_writer&) = delete;
  gif_writer& operator=(const gif_writer&) = delete;

  // False after a failure, which `file` has reported.
  bool add(const shown_frame& frame);
  // Ends the animation; `file` is finished by its owner.
  bool finish();

 private:
  bool start(const shown_frame& first);
  bool check(int result, int error);

  output_file& file_;
  GifFileType* gif_ = nullptr;
  bool failed_ = false;
  bool started_ = false;
  std::array<rgb6, 256> first_palette_{};
  shown_frame previous_;
};
