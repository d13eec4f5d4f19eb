// What the program keeps for the whole run besides the two blocks, and one
// frame of its loop: the set-up and the drawing that the program, the
// headless renderer, the benchmark and the tests share.
#pragma once

#include <stdint.h>

#include "geometry/cube.h"
#include "geometry/transform.h"
#include "geometry/trig.h"

// The blocks' start fill, and the depth entry of every later frame's clear.
constexpr uint8_t START_FILL = 0xFF;
constexpr uint8_t EMPTY_DEPTH = 0x81;

// The trigonometry tables, the cube model and the view state. The program
// keeps one in demo_main's locals from start-up to shutdown.
struct scene {
  int16_t cos_table[ANGLE_STEPS];
  int16_t sin_table[ANGLE_STEPS];
  int16_t model_x[CUBE_CORNERS];
  int16_t model_y[CUBE_CORNERS];
  int16_t model_z[CUBE_CORNERS];
  view_state view;
  uint8_t clear_colour;
};

// Fills both whole blocks, tails included, with START_FILL: the first
// frame is drawn over colour 255 and depth -1, and is presented whole.
void fill_blocks_for_start();

// The start-up after the blocks' fill, in the program's order: the tables,
// mode 13h, the palette, the model, and the view at its start (yaw, pitch
// and roll 0, offsets 0, 0 and -28, clear colour 0).
void set_up_scene(scene& s);

// The same tables, model and view without touching the display.
void build_scene(scene& s);

// Projects the corners with the scene's view into screen_x, screen_y and
// screen_depth.
void project_scene(const scene& s);

// project_scene, then the twelve triangles drawn into the blocks.
void draw_scene(const scene& s);

// One pass of the frame loop before its mouse poll, by draw_frame_whole or,
// in builds with ZCUBE_CHANGED_ROWS, by draw_frame_changed_rows.
void draw_frame(const scene& s);

// draw_scene, then present_frame with the clear colour and the depth clear
// to EMPTY_DEPTH.
void draw_frame_whole(const scene& s);

// The same display memory and blocks after every pass as draw_frame_whole,
// but only the rows the cube covers in this frame or the last are copied to
// the display, and only this frame's are cleared (driver/changed_frame.cpp).
// The first pass after fill_blocks_for_start is whole.
void draw_frame_changed_rows(const scene& s);

// Makes the next draw_frame_changed_rows whole: the blocks hold the start
// fill everywhere.
void start_changed_rows();
