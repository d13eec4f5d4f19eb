/*
 * Chooses between a whole and a partial redraw by comparing the new frame with the copy that
 * note_shown kept of the last one drawn.
 */
#include "platform/desktop/shown_picture.h"

row_spans spans_to_draw(const shown_picture& shown, const shown_frame& frame,
                        const colour_table& colours, bool& whole) {
  // The size test also keeps changed_spans from reading an empty copy.
  whole = shown.stale || colours != shown.colours ||
          shown.indices.size() != frame.pixels.size();
  return whole ? whole_raster()
               : changed_spans(frame.pixels.data(), shown.indices.data());
}

void note_shown(shown_picture& shown, const shown_frame& frame,
                const colour_table& colours) {
  shown.indices = frame.pixels;
  shown.colours = colours;
  shown.stale = false;
}
