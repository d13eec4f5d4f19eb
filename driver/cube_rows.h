// Which part of the raster the projected cube can draw in.
#pragma once

#include "display/machine.h"

// Row extents that hold every pixel the twelve triangles of the projected
// corners (screen_x, screen_y) draw: each triangle lies within the convex
// hull of the corners, whose left and right sides are walked down the rows
// as the scan converter walks an edge, a column wider on each side for the
// steps' rounding, widened to whole double words. (The outline of the
// cube's edges is not enough: rounded to whole columns, a face seen almost
// edge-on may bulge past it.) `rows` must hold extents already (from
// no_rows, whole_rows or an earlier call); only the rows that change are
// written.
void rows_of_cube(row_extents& rows);
