// A shown frame as an indexed PNG.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/virtual/screen.h"

// Nearest-neighbour enlargement: `scale` times in both directions; with
// `aspect` the rows are stretched by a further 1.2, as a 4:3 monitor shows
// the 320x200 mode: 240 * scale rows, output row r showing the source row
// under its centre, (r + 1/2) * 200 / (240 * scale) rounded down, as the
// window does.
struct png_layout {
  int scale = 1;
  bool aspect = false;

  int width() const { return SHOWN_WIDTH * scale; }
  int height() const { return (aspect ? 240 : SHOWN_HEIGHT) * scale; }
  int source_column(int column) const { return column / scale; }
  int source_row(int row) const {
    return aspect ? (2 * row + 1) * SHOWN_HEIGHT / (2 * 240 * scale)
                  : row / scale;
  }
};

// The PNG file's bytes in `out`: 8-bit palette colour, the palette being
// the DAC as shown with each level expanded by expand_dac_level. False when
// there is not enough memory for them.
bool encode_png(const shown_frame& frame, const png_layout& layout,
                std::vector<uint8_t>& out);

// A square icon, `side` pixels wide and high, of the middle 240x240 of the
// 4:3 picture (source columns 40..279, all rows). Each icon pixel is the
// mean colour index, rounded, of 16x16 points spread evenly over its
// square: the palette ramps evenly with the index, so that is about the
// mean colour too, and the icon keeps the frame's palette.
bool encode_icon_png(const shown_frame& frame, int side,
                     std::vector<uint8_t>& out);
