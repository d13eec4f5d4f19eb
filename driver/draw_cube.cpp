/*
 * Ties the cube's drawing templates to draw_triangle and settles, when the program is built, which
 * triangle order draw_cube uses.
 */
#include "driver/draw_cube.h"

#include "driver/face_order.h"
#include "raster/triangle.h"

void draw_cube_in_table_order() { draw_cube_with<draw_triangle>(); }

void draw_cube_nearest_first() {
  uint8_t order[CUBE_TRIANGLES];
  nearest_first(order);
  draw_cube_in_order<draw_triangle>(order);
}

void draw_cube() {
#ifdef ZCUBE_NEAREST_FIRST
  draw_cube_nearest_first();
#else
  draw_cube_in_table_order();
#endif
}
