#include "tools/shot/render.h"

#include <cstdio>
#include <cstdlib>

#include "display/buffers.h"
#include "display/machine.h"
#include "platform/virtual/pc.h"

frame_renderer::frame_renderer(bool first) {
  virtual_pc& pc = reset_pc();
  // Only the display memory is read; a long run must not pile up frames.
  pc.screen.keep_frames = false;
  video_memory = display_memory();
  if (!allocate_block(back_buffer) || !allocate_block(depth_buffer)) {
    std::fprintf(stderr, "zcube-shot: the emulated PC has no memory\n");
    std::exit(1);
  }
  fill_blocks_for_start();
  set_up_scene(scene_);
  if (!first) {
    // What present_frame and the depth clear leave behind each frame.
    fill_buffer(back_buffer, scene_.clear_colour);
    fill_buffer(depth_buffer, EMPTY_DEPTH);
  }
}

frame_renderer::~frame_renderer() {
  release_block(back_buffer);
  release_block(depth_buffer);
}

void frame_renderer::draw(uint8_t yaw, uint8_t pitch) {
  scene_.view.yaw = yaw;
  scene_.view.pitch = pitch;
  draw_frame(scene_);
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
