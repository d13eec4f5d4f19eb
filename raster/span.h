// The depth-tested span filler: the only writer of single pixels.
#pragma once

#include <stdint.h>

// Draws the run of row y from column x1 to column x2, both ends included,
// with the depth interpolated from depth1 to depth2 in 16.16 fixed point.
// A pixel is drawn when its shade (the negated floor of its depth) lies in
// 0..127 and is not below what depth_buffer holds there; the shade goes to
// both buffers. Pixels off the 320x200 raster are discarded.
//
// Hosted x86 builds draw 32 columns at a time with AVX2 where the processor
// has it and 16 with SSE2 elsewhere. Groups read and rewrite the bytes
// around a run with their own values: those of 16 columns go up to 15 bytes
// past its end, so both blocks must be the whole 65536 bytes that
// allocate_block gives.
void draw_span(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
               int16_t y);

#if defined(__SSE2__) && !defined(ZCUBE_DOS)
#define ZCUBE_WIDE_SPANS 1

// Makes draw_span draw `columns` (16 or 32) columns at a time, so that each
// way can be checked on one machine. False, changing nothing, for any other
// width or for 32 on a processor without AVX2.
bool set_span_group_width(int16_t columns);

// Whether draw_span draws 32 columns at a time, which also lets triangles
// set up their rows eight at a time (rows_32.h).
bool span_groups_of_32();
#endif

// The same run drawn by the plain per-pixel loop: the yardstick for faster
// ways of drawing it, and the way the 16-bit build draws every run.
void draw_span_reference(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
                         int16_t y);
