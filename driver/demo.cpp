#include "driver/demo.h"

#include "display/buffers.h"
#include "display/machine.h"
#include "display/ports.h"
#include "display/video.h"
#include "driver/scene.h"
#include "driver/texts.h"

constexpr uint16_t ESC_KEY = 27;

// A build that is to be reproducible passes in its own time and date, in
// the form the compiler's give them.
#ifndef ZCUBE_BUILD_TIME
#define ZCUBE_BUILD_TIME __TIME__
#define ZCUBE_BUILD_DATE __DATE__
#endif

static void print_start_up_text() {
  console_write(TITLE_LINE);
  console_write(CREDIT_LINE_START);
  console_write(ZCUBE_BUILD_TIME);
  console_write(" ");
  console_write(ZCUBE_BUILD_DATE);
  console_write("\n");
  console_write(MOUSE_LINE);
  console_write(CONTINUE_LINE);
}

void demo_main() {
  print_start_up_text();
  if (read_key() == ESC_KEY) return;

  video_memory = display_memory();
  if (!allocate_block(back_buffer)) {
    console_write(ALLOCATION_ERROR);
    read_key();
    return;
  }
  if (!allocate_block(depth_buffer)) {
    console_write(ALLOCATION_ERROR);
    release_block(back_buffer);
    read_key();
    return;
  }
  fill_blocks_for_start();

  // The tables, the model and the view live here for the whole run.
  scene cube;
  set_up_scene(cube);
  uint8_t buttons = 0;

  // The pace is set by the wait for retrace inside present_frame; the new
  // mouse position takes effect in the next pass.
  while (buttons == 0) {
    draw_frame(cube);
    mouse_status mouse = read_mouse();
    buttons = uint8_t(mouse.buttons);
    cube.view.yaw = uint8_t(mouse.x);
    cube.view.pitch = uint8_t(mouse.y);
  }

  set_video_mode(MODE_TEXT_80X25);
  release_block(back_buffer);
  release_block(depth_buffer);
}
