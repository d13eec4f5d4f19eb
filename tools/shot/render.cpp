#include "tools/shot/render.h"

#include <cstdio>
#include <cstdlib>

#include "display/buffers.h"
#include "display/machine.h"
#include "display/ports.h"
#include "display/video.h"
#include "driver/draw_cube.h"
#include "geometry/transform.h"
#include "platform/virtual/pc.h"

constexpr uint8_t START_FILL = 0xFF;
constexpr uint8_t CLEAR_COLOUR = 0;
constexpr uint8_t EMPTY_DEPTH = 0x81;
constexpr int16_t Z_OFFSET = -28;

frame_renderer::frame_renderer(bool first) {
  virtual_pc& pc = reset_pc();
  // Only the display memory is read; a long run must not pile up frames.
  pc.screen.keep_frames = false;
  video_memory = display_memory();
  if (!allocate_block(back_buffer) || !allocate_block(depth_buffer)) {
    std::fprintf(stderr, "zcube-shot: the emulated PC has no memory\n");
    std::exit(1);
  }
  fill_whole_block(depth_buffer, START_FILL);
  fill_whole_block(back_buffer, START_FILL);
  build_trig_tables(cos_table_, sin_table_);
  set_video_mode(MODE_320X200X256);
  set_palette();
  set_up_cube_model(model_x_, model_y_, model_z_);
  if (!first) {
    // What present_frame and the depth clear leave behind each frame.
    fill_buffer(back_buffer, CLEAR_COLOUR);
    fill_buffer(depth_buffer, EMPTY_DEPTH);
  }
}

frame_renderer::~frame_renderer() {
  release_block(back_buffer);
  release_block(depth_buffer);
}

void frame_renderer::draw(uint8_t yaw, uint8_t pitch) {
  view_state view{yaw, pitch, 0, 0, 0, Z_OFFSET};
  transform_vertices(view, model_x_, model_y_, model_z_, cos_table_,
                     sin_table_);
  draw_cube();
  present_frame(CLEAR_COLOUR);
  fill_buffer(depth_buffer, EMPTY_DEPTH);
}

const uint8_t* frame_renderer::shown_pixels() const {
  return the_pc().vga.memory.data();
}

shown_frame frame_renderer::picture() const {
  return the_pc().vga.current_picture();
}

shown_frame render_frame(uint8_t yaw, uint8_t pitch, bool first) {
  frame_renderer renderer(first);
  renderer.draw(yaw, pitch);
  return renderer.picture();
}
