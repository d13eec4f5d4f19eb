// An order for the twelve triangles of a projected cube, nearest first.
#pragma once

#include <stdint.h>

#include "geometry/cube.h"

// Fills `order` with the rows of FACE_TRIANGLES sorted by the sum of their
// corners' screen_depth, smallest (nearest) first; equal sums keep the
// table's order.
void nearest_first(uint8_t order[CUBE_TRIANGLES]);
