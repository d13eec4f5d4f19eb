// draw_frame_changed_rows: a pass of the frame loop that presents only the
// rows of the raster that changed (display/changed_rows.h).
#include "display/buffers.h"
#include "display/changed_rows.h"
#include "driver/cube_rows.h"
#include "driver/scene.h"

namespace {

// This frame's rows and the last frame's, which the display still shows;
// they trade places every frame.
row_extents rows[2];
uint8_t this_frame;
// The blocks hold the start fill outside the frame being drawn.
bool start_fill_left = true;

}  // namespace

void start_changed_rows() { start_fill_left = true; }

void draw_frame_changed_rows(const scene& s) {
  draw_scene(s);
  row_extents& drawn = rows[this_frame];
  rows_of_cube(drawn);
  if (start_fill_left) {
    present_frame(s.clear_colour);
    fill_buffer(depth_buffer, EMPTY_DEPTH);
    start_fill_left = false;
    // Its background is colour 255, not the clear colour: the next frame
    // copies the whole raster over it. That frame's rows start from none.
    whole_rows(drawn);
    no_rows(rows[this_frame ^ 1]);
  } else {
    present_changed_rows(s.clear_colour, drawn, rows[this_frame ^ 1]);
    fill_rows(depth_buffer, uint16_t(EMPTY_DEPTH * 0x0101), drawn);
  }
  this_frame ^= 1;
}
