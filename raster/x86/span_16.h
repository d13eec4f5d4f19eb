// The span filler 16 columns at a time with SSE2, which every x86-64
// processor has: the rows of triangles on processors without AVX2.
#pragma once

#include <stdint.h>

// Draws exactly what draw_span draws. Each group of 16 columns reads and
// rewrites up to 15 bytes past the run unchanged, so both blocks must be
// the whole 65536 bytes that allocate_block gives.
void draw_span_16(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
                  int16_t y);
