// Benchmark support: the cube's orientations in a scattered order, and the
// spans their frames hand to the span filler.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/scene.h"

// The i-th orientation of a fixed scattered walk through all 65,536 of them
// (40503/65536 is close to the golden ratio, so any stretch of the walk is
// spread evenly): yaw in the high byte, pitch in the low one.
inline uint16_t scattered_orientation(uint32_t i) {
  return uint16_t(i * 40503u);
}

struct span {
  int16_t x1, depth1, x2, depth2, y;
};

// Turns the scene to the i-th orientation of the scattered walk.
void turn_to_scattered(scene& s, uint32_t i);

// Appends the spans that the twelve draw calls of the scene's frame hand to
// draw_span, in drawing order.
void record_cube_spans(const scene& s, std::vector<span>& spans);

// How many columns draw_span steps through for this span: the run's columns
// on the raster, none for a run off it or with both ends in one column.
int32_t columns_visited(const span& s);
