// One frame of the program, drawn on the emulated PC by the program's own
// routines, in the order its frame loop calls them.
#pragma once

#include <cstdint>

#include "geometry/cube.h"
#include "geometry/trig.h"
#include "platform/virtual/screen.h"

// Owns the emulated PC while it lives (the machine is global, so one at a
// time). Set-up follows the program's start: blocks, start fill, tables,
// mode 13h, palette, model.
class frame_renderer {
 public:
  // With `first`, the next frame is drawn over the start fill (colour and
  // depth 0xFF), as the program's first frame is; otherwise over the state
  // every later frame finds (colour 0, depth 0x81).
  explicit frame_renderer(bool first);
  ~frame_renderer();
  frame_renderer(const frame_renderer&) = delete;
  frame_renderer& operator=(const frame_renderer&) = delete;

  // Transforms, draws and presents one frame, then clears the depth buffer
  // as the loop does, which leaves the later-frame state for the next one.
  void draw(uint8_t yaw, uint8_t pitch);

  // The SHOWN_PIXELS bytes of display memory.
  const uint8_t* shown_pixels() const;
  // Display memory through the DAC.
  shown_frame picture() const;

 private:
  int16_t cos_table_[ANGLE_STEPS];
  int16_t sin_table_[ANGLE_STEPS];
  int16_t model_x_[CUBE_CORNERS];
  int16_t model_y_[CUBE_CORNERS];
  int16_t model_z_[CUBE_CORNERS];
};

// The frame shown for one orientation.
shown_frame render_frame(uint8_t yaw, uint8_t pitch, bool first);
