// A triangle's rows set up eight at a time and drawn 32 columns at a time
// with AVX2.
#pragma once

#include "raster/triangle_rows.h"

// Draws exactly what walk_triangle_rows<draw_span> draws (triangle_rows.h).
void draw_triangle_rows_32(const triangle_rows& rows);
