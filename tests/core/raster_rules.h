// A straightforward span filler and triangle scan converter written from
// the drawing rules with 64-bit arithmetic, to compare the program's own
// against.
#pragma once

#include "tests/support/blocks.h"

// The drawing rules, restated plainly: whole-run iteration from the left end
// with a 64-bit running depth, pixels off the 320x200 raster discarded.
void span_by_rules(test_blocks& blocks, int x1, int depth1, int x2, int depth2,
                   int y);
void triangle_by_rules(test_blocks& blocks, int x0, int y0, int depth0, int x1,
                       int y1, int depth1, int x2, int y2, int depth2);
