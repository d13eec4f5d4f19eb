#include "driver/draw_cube.h"

#include "raster/triangle.h"

void draw_cube() { draw_cube_with<draw_triangle>(); }
