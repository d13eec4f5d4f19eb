/*
 * Records spans by running the reference walk with a filler that stores its arguments, reached
 * through a file-level pointer, so recordings must not overlap.
 */
#include "bench/spans.h"

#include "driver/draw_cube.h"
#include "raster/triangle.h"

static std::vector<span>* recording = nullptr;

// Stands in for draw_span in the reference walk.
static void record_span(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
                        int16_t y) {
  recording->push_back({x1, depth1, x2, depth2, y});
}

void turn_to_scattered(scene& s, uint32_t i) {
  const uint16_t orientation = scattered_orientation(i);
  // For i = 1 the orientation is 40503, giving yaw 158 and pitch 55.
  s.view.yaw = uint8_t(orientation >> 8);
  s.view.pitch = uint8_t(orientation);
}

void record_cube_spans(const scene& s, std::vector<span>& spans) {
  project_scene(s);
  recording = &spans;
  draw_cube_with<draw_triangle_by<walk_triangle_rows<record_span>>>();
  recording = nullptr;
}

int32_t columns_visited(const span& s) {
  if (s.y < 0 || s.y > 199 || s.x1 == s.x2) return 0;
  int32_t first = s.x1 < s.x2 ? s.x1 : s.x2;
  int32_t last = s.x1 < s.x2 ? s.x2 : s.x1;
  if (first < 0) first = 0;
  if (last > 319) last = 319;
  // A run wholly off one side leaves first above last; -5 to 3 gives 4.
  return first <= last ? last - first + 1 : 0;
}
