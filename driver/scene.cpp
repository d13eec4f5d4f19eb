/*
 * Sets up the scene and runs a frame: corners are projected into shared arrays, triangles are
 * drawn from those into the blocks, and the result is presented. The blocks need their start fill
 * before the first frame.
 */
#include "driver/scene.h"

#include "display/buffers.h"
#include "display/ports.h"
#include "display/video.h"
#include "driver/draw_cube.h"

// At the start view a corner at z = -50 gets depth -78 and divisor 178, so x = 50 lands in column
// 160 + 12800 / 178 = 231.
constexpr int16_t Z_OFFSET = -28;
constexpr uint8_t CLEAR_COLOUR = 0;

void fill_blocks_for_start() {
  fill_whole_block(depth_buffer, START_FILL);
  fill_whole_block(back_buffer, START_FILL);
  start_changed_rows();
}

static void set_start_view(scene& s) {
  s.view = view_state{0, 0, 0, 0, 0, Z_OFFSET};
  s.clear_colour = CLEAR_COLOUR;
}

void set_up_scene(scene& s) {
  build_trig_tables(s.cos_table, s.sin_table);
  set_video_mode(MODE_320X200X256);
  set_palette();
  set_up_cube_model(s.model_x, s.model_y, s.model_z);
  set_start_view(s);
}

void build_scene(scene& s) {
  build_trig_tables(s.cos_table, s.sin_table);
  set_up_cube_model(s.model_x, s.model_y, s.model_z);
  set_start_view(s);
}

void project_scene(const scene& s) {
  transform_vertices(s.view, s.model_x, s.model_y, s.model_z, s.cos_table,
                     s.sin_table);
}

void draw_scene(const scene& s) {
  project_scene(s);
  draw_cube();
}

void draw_frame_whole(const scene& s) {
  draw_scene(s);
  present_frame(s.clear_colour);
  // Each pass leaves depth ready for the next one.
  fill_buffer(depth_buffer, EMPTY_DEPTH);
}

void draw_frame(const scene& s) {
#ifdef ZCUBE_CHANGED_ROWS
  draw_frame_changed_rows(s);
#else
  draw_frame_whole(s);
#endif
}
