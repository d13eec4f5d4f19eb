// The rows of a triangle set up eight at a time with AVX2 and drawn 32
// columns at a time: the triangle walk of hosted x86 builds whose
// processor runs AVX2 (span_groups_of_32, span.h).
#pragma once

#include <stdint.h>

#include "raster/edge.h"

// Sets up rows top..bottom - 1 exactly as draw_span would from the floors of
// the two edges, and moves both edges on by those rows. Both halves of a
// triangle are set up before its rows are drawn, so that the short rows of
// both can be paired.
void set_up_rows_32(edge& long_edge, edge& short_edge, int16_t top,
                    int16_t bottom);

// Draws the rows set up since the last call.
void draw_set_up_rows_32();
