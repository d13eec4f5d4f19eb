// Benchmark support: the cube's frames set up as the program sets them up,
// and the spans those frames hand to the span filler.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/cube.h"
#include "geometry/trig.h"

// The tables, the model and the view of the program, ready to transform.
struct cube_scene {
  int16_t cos_table[ANGLE_STEPS];
  int16_t sin_table[ANGLE_STEPS];
  int16_t model_x[CUBE_CORNERS];
  int16_t model_y[CUBE_CORNERS];
  int16_t model_z[CUBE_CORNERS];

  cube_scene();
  // Projects the corners into screen_x, screen_y and screen_depth.
  void transform(uint8_t yaw, uint8_t pitch) const;
};

// The i-th orientation of a fixed scattered walk through all 65,536 of them
// (40503/65536 is close to the golden ratio, so any stretch of the walk is
// spread evenly): yaw in the high byte, pitch in the low one.
inline uint16_t scattered_orientation(uint32_t i) {
  return uint16_t(i * 40503u);
}

struct span {
  int16_t x1, depth1, x2, depth2, y;
};

// Appends the spans that the twelve draw calls of the current projection
// hand to draw_span, in drawing order.
void record_cube_spans(std::vector<span>& spans);

// How many columns draw_span steps through for this span: the run's columns
// on the raster, none for a run off it or with both ends in one column.
int32_t columns_visited(const span& s);
