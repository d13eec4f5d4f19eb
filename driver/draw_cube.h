// Drawing the projected cube: one triangle per row of FACE_TRIANGLES.
#pragma once

#include <stdint.h>

#include "geometry/cube.h"
#include "geometry/transform.h"

void draw_cube();

// The same twelve calls, in the same order, made to `draw` instead of
// draw_triangle (the benchmark and the tests hand in other triangle walks).
template <void (*draw)(int16_t x0, int16_t y0, int16_t depth0, int16_t x1,
                       int16_t y1, int16_t depth1, int16_t x2, int16_t y2,
                       int16_t depth2)>
void draw_cube_with() {
  for (uint16_t row = 0; row < CUBE_TRIANGLES; ++row) {
    uint8_t u = FACE_TRIANGLES[row][0];
    uint8_t v = FACE_TRIANGLES[row][1];
    uint8_t w = FACE_TRIANGLES[row][2];
    draw(screen_x[u], screen_y[u], screen_depth[u], screen_x[v], screen_y[v],
         screen_depth[v], screen_x[w], screen_y[w], screen_depth[w]);
  }
}
