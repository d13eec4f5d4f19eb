// The triangle walk and the cube's twelve draw calls compiled a second time
// with every row drawn by draw_span_reference (the zcube_reference_raster
// library of the root CMakeLists.txt): the yardstick that the benchmark and
// the speed tests set the wide span fillers against.
#pragma once

#include <stdint.h>

void draw_triangle_reference(int16_t x0, int16_t y0, int16_t depth0, int16_t x1,
                             int16_t y1, int16_t depth1, int16_t x2, int16_t y2,
                             int16_t depth2);
void draw_cube_reference();
