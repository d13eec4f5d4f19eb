// One frame of the program, drawn on the emulated PC by the program's own
// routines, in the order its frame loop calls them.
#pragma once

#include <cstdint>

#include "driver/scene.h"
#include "platform/virtual/screen.h"

// Owns the emulated PC while it lives (the machine is global, so one at a
// time). Set-up is the program's start: blocks, start fill, set_up_scene.
class frame_renderer {
 public:
  // With `first`, the next frame is drawn over the start fill (colour and
  // depth 0xFF), as the program's first frame is; otherwise over the state
  // every later frame finds (colour 0, depth 0x81).
  explicit frame_renderer(bool first);
  ~frame_renderer();
  frame_renderer(const frame_renderer&) = delete;
  frame_renderer& operator=(const frame_renderer&) = delete;

  // One pass of the frame loop (draw_frame) with this orientation, which
  // leaves the later-frame state for the next one.
  void draw(uint8_t yaw, uint8_t pitch);

  // The SHOWN_PIXELS bytes of display memory.
  const uint8_t* shown_pixels() const;
  // Display memory through the DAC.
  shown_frame picture() const;

 private:
  scene scene_;
};

// The frame shown for one orientation.
shown_frame render_frame(uint8_t yaw, uint8_t pitch, bool first);
