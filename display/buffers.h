// The off-screen frame and depth blocks, the display memory, and the
// routines that move and clear whole rasters.
#pragma once

#include <stdint.h>

#include "display/machine.h"

extern colour_block back_buffer;
extern depth_block depth_buffer;
extern display_address video_memory;

// Sets the visible raster (bytes 0..63999) of a block to `value`; the tail
// beyond it keeps what it holds.
void fill_buffer(colour_block block, uint8_t value);
void fill_buffer(depth_block block, uint8_t value);

// Sets every byte of a block, tail included, to `value`.
void fill_whole_block(colour_block block, uint8_t value);
void fill_whole_block(depth_block block, uint8_t value);

// Waits for the start of a vertical retrace, copies the visible raster of
// back_buffer to the display and clears it to `colour`.
void present_frame(uint8_t colour);

// Returns at the start of a vertical retrace: one already under way is
// waited out, so that a copy that follows begins at the start of one.
void wait_for_retrace_start();
