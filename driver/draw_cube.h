// Drawing the projected cube: one triangle per row of FACE_TRIANGLES.
#pragma once

#include <stdint.h>

#include "geometry/cube.h"
#include "geometry/transform.h"

// Draws the cube in the order that the build chooses: nearest first where
// ZCUBE_NEAREST_FIRST is defined (ZCUBE.COM, see platform/dos/CMakeLists.txt),
// else in the table's order. Both give the same frame.
void draw_cube();

// The twelve triangles in the table's order.
void draw_cube_in_table_order();

// The twelve triangles nearest first (driver/face_order.h). Each pixel ends
// as the largest shade drawn there, in whatever order the triangles come,
// so the frame is the same as in the table's order; drawn nearest first,
// more of the farther triangles' pixels fail the depth test, which costs
// the 16-bit filler less than drawing them.
void draw_cube_nearest_first();

// The twelve triangles drawn by `draw` in the order of `rows`, each an
// index into FACE_TRIANGLES.
template <void (*draw)(int16_t x0, int16_t y0, int16_t depth0, int16_t x1,
                       int16_t y1, int16_t depth1, int16_t x2, int16_t y2,
                       int16_t depth2)>
void draw_cube_in_order(const uint8_t rows[CUBE_TRIANGLES]) {
  for (uint16_t i = 0; i < CUBE_TRIANGLES; ++i) {
    uint8_t u = FACE_TRIANGLES[rows[i]][0];
    uint8_t v = FACE_TRIANGLES[rows[i]][1];
    uint8_t w = FACE_TRIANGLES[rows[i]][2];
    draw(screen_x[u], screen_y[u], screen_depth[u], screen_x[v], screen_y[v],
         screen_depth[v], screen_x[w], screen_y[w], screen_depth[w]);
  }
}

// The rows of FACE_TRIANGLES in the table's order.
inline constexpr uint8_t TABLE_ORDER[CUBE_TRIANGLES] = {0, 1, 2, 3, 4,  5,
                                                        6, 7, 8, 9, 10, 11};

// The same twelve calls, in the same order, made to `draw` instead of
// draw_triangle (the benchmark and the tests hand in other triangle walks).
template <void (*draw)(int16_t x0, int16_t y0, int16_t depth0, int16_t x1,
                       int16_t y1, int16_t depth1, int16_t x2, int16_t y2,
                       int16_t depth2)>
void draw_cube_with() {
  draw_cube_in_order<draw>(TABLE_ORDER);
}
