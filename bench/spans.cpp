#include "bench/spans.h"

#include "driver/draw_cube.h"
#include "geometry/transform.h"
#include "raster/triangle.h"

static std::vector<span>* recording = nullptr;

// Stands in for draw_span in the reference walk.
static void record_span(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
                        int16_t y) {
  recording->push_back({x1, depth1, x2, depth2, y});
}

cube_scene::cube_scene() {
  build_trig_tables(cos_table, sin_table);
  set_up_cube_model(model_x, model_y, model_z);
}

void cube_scene::transform(uint8_t yaw, uint8_t pitch) const {
  view_state view{yaw, pitch, 0, 0, 0, -28};
  transform_vertices(view, model_x, model_y, model_z, cos_table, sin_table);
}

void record_cube_spans(std::vector<span>& spans) {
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
  return first <= last ? last - first + 1 : 0;
}
