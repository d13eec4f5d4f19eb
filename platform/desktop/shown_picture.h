// What a desktop window shows now, so that each refresh draws only what
// changed: the colour indices and colours last drawn, and whether the
// whole picture is to be drawn anew (a new size, an uncovered window).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/desktop/window_geometry.h"
#include "platform/virtual/picture.h"
#include "platform/virtual/screen.h"

struct shown_picture {
  bool stale = true;             // drawn whole at the next refresh
  std::vector<uint8_t> indices;  // empty while nothing is shown
  colour_table colours{};
};

// The columns of each row to draw for `frame` in `colours`: every one, with
// `whole` set, when the picture is stale, its colours changed or nothing is
// shown; else those that differ from what is shown.
row_spans spans_to_draw(const shown_picture& shown, const shown_frame& frame,
                        const colour_table& colours, bool& whole);

// `frame` in `colours` is what is shown now.
void note_shown(shown_picture& shown, const shown_frame& frame,
                const colour_table& colours);
