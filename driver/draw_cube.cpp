#include "driver/draw_cube.h"

#include "geometry/cube.h"
#include "geometry/transform.h"
#include "raster/triangle.h"

void draw_cube() {
  for (uint16_t row = 0; row < CUBE_TRIANGLES; ++row) {
    uint8_t u = FACE_TRIANGLES[row][0];
    uint8_t v = FACE_TRIANGLES[row][1];
    uint8_t w = FACE_TRIANGLES[row][2];
    draw_triangle(screen_x[u], screen_y[u], screen_depth[u], screen_x[v],
                  screen_y[v], screen_depth[v], screen_x[w], screen_y[w],
                  screen_depth[w]);
  }
}
