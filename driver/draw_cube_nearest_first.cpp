// draw_cube as the DOS build makes it: the twelve triangles nearest first.
// Each pixel ends as the largest shade drawn there, in whatever order the
// triangles come, so the frame is the same as in the table's order. Drawn
// nearest first, more of the farther triangles' pixels fail the depth test,
// which costs the 16-bit filler less than drawing them.
#include "driver/draw_cube.h"
#include "driver/face_order.h"
#include "raster/triangle.h"

void draw_cube() {
  uint8_t order[CUBE_TRIANGLES];
  nearest_first(order);
  draw_cube_in_order<draw_triangle>(order);
}
