// A shown frame as true colour, for front ends whose screens have no
// palette: each index through a 256-entry table of 0xAARRGGBB values.
#pragma once

#include <array>
#include <cstdint>

#include "platform/virtual/screen.h"

inline std::array<uint32_t, 256> argb_palette(const shown_frame& frame) {
  std::array<uint32_t, 256> table;
  for (int i = 0; i < 256; ++i) {
    const rgb6& c = frame.palette[i];
    table[i] = 0xFF000000u | uint32_t(expand_dac_level(c.red)) << 16 |
               uint32_t(expand_dac_level(c.green)) << 8 |
               expand_dac_level(c.blue);
  }
  return table;
}

// Writes SHOWN_PIXELS values to `argb`, row after row.
inline void frame_to_argb(const shown_frame& frame, uint32_t* argb) {
  std::array<uint32_t, 256> table = argb_palette(frame);
  for (int i = 0; i < SHOWN_PIXELS; ++i) argb[i] = table[frame.pixels[i]];
}
