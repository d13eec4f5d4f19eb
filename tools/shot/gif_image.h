// Shown frames as one animated GIF.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/virtual/screen.h"

// The monitor shows a frame for 1/70 s, which GIF cannot say; 2/100 s is
// the shortest delay that viewers honour.
constexpr int GIF_FRAME_DELAY_CS = 2;

// The GIF file's bytes: 320x200, looping for ever, the global colour map
// the first frame's DAC as shown. Each later frame stores only the
// rectangle that changed and leaves the rest of the picture in place; a
// frame whose palette differs is stored whole with a colour map of its own.
std::vector<uint8_t> encode_gif(const std::vector<shown_frame>& frames);
