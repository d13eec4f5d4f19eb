// Which part of the raster the projected cube can draw in.
#pragma once

#include "display/machine.h"

// Row extents that hold every pixel the twelve triangles of the projected
// corners (screen_x, screen_y) draw. A triangle's run on a row lies between
// two of its sides, so each row's extent runs from the leftmost to the
// rightmost column at which a side of any triangle crosses the row (the
// cube's outline alone is not enough: rounded to whole columns, a face seen
// almost edge-on may bulge past it), a column wider on each side for the
// steps' rounding, widened to whole double words.
void rows_of_cube(row_extents& rows);
