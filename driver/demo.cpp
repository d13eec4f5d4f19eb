#include "driver/demo.h"

#include "display/buffers.h"
#include "display/machine.h"
#include "display/ports.h"
#include "display/video.h"
#include "driver/draw_cube.h"
#include "driver/texts.h"
#include "geometry/cube.h"
#include "geometry/transform.h"
#include "geometry/trig.h"

constexpr uint16_t ESC_KEY = 27;
constexpr uint8_t EMPTY_DEPTH = 0x81;
constexpr uint8_t START_FILL = 0xFF;

static void print_start_up_text() {
  console_write(TITLE_LINE);
  console_write(CREDIT_LINE_START);
  console_write(__TIME__);
  console_write(" ");
  console_write(__DATE__);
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
  fill_whole_block(depth_buffer, START_FILL);
  fill_whole_block(back_buffer, START_FILL);

  int16_t cos_table[ANGLE_STEPS], sin_table[ANGLE_STEPS];
  build_trig_tables(cos_table, sin_table);
  set_video_mode(MODE_320X200X256);
  set_palette();

  int16_t model_x[CUBE_CORNERS], model_y[CUBE_CORNERS], model_z[CUBE_CORNERS];
  set_up_cube_model(model_x, model_y, model_z);
  view_state view{0, 0, 0, 0, 0, -28};
  uint8_t clear_colour = 0;
  uint8_t buttons = 0;

  // The pace is set by the wait for retrace inside present_frame; the new
  // mouse position takes effect in the next pass.
  while (buttons == 0) {
    transform_vertices(view, model_x, model_y, model_z, cos_table, sin_table);
    draw_cube();
    present_frame(clear_colour);
    fill_buffer(depth_buffer, EMPTY_DEPTH);
    mouse_status mouse = read_mouse();
    buttons = uint8_t(mouse.buttons);
    view.yaw = uint8_t(mouse.x);
    view.pitch = uint8_t(mouse.y);
  }

  set_video_mode(MODE_TEXT_80X25);
  release_block(back_buffer);
  release_block(depth_buffer);
}
