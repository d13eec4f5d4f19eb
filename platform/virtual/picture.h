// A shown frame as true colour, for front ends whose screens have no
// palette: each index through a 256-entry table of packed pixels.
#pragma once

#include <array>
#include <cstdint>

#include "platform/virtual/screen.h"

typedef std::array<uint32_t, 256> colour_table;

// The palette as 0xAARRGGBB values (SDL's and X11's ARGB8888).
inline colour_table argb_palette(const shown_frame& frame) {
  colour_table table;
  for (int i = 0; i < 256; ++i) {
    const rgb6& c = frame.palette[i];
    table[i] = 0xFF000000u | uint32_t(expand_dac_level(c.red)) << 16 |
               uint32_t(expand_dac_level(c.green)) << 8 |
               expand_dac_level(c.blue);
  }
  return table;
}

// The palette as a canvas stores its pixels: red, green, blue, alpha in
// that byte order, which on a little-endian machine is 0xAABBGGRR.
inline colour_table rgba_palette(const shown_frame& frame) {
  colour_table table = argb_palette(frame);
  for (uint32_t& colour : table)
    colour =
        (colour & 0xFF00FF00u) | (colour >> 16 & 0xFF) | (colour & 0xFF) << 16;
  return table;
}

// Writes the frame's SHOWN_PIXELS colours to `pixels`, row after row.
inline void frame_to_colours(const shown_frame& frame,
                             const colour_table& table, uint32_t* pixels) {
  for (int i = 0; i < SHOWN_PIXELS; ++i) pixels[i] = table[frame.pixels[i]];
}
