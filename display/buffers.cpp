/*
 * Clears and presents the shared raster blocks through the machine's word calls; present_frame
 * needs video_memory and back_buffer set beforehand.
 */
#include "display/buffers.h"

#include "display/ports.h"
#include "display/raster.h"

colour_block back_buffer;
depth_block depth_buffer;
display_address video_memory;

// A fill byte doubled into a word, so that a raster is cleared in 32000
// word stores.
static uint16_t doubled(uint8_t value) { return uint16_t(value * 0x0101); }

void fill_buffer(colour_block block, uint8_t value) {
  fill_words(block, doubled(value), VISIBLE_WORDS);
}

void fill_buffer(depth_block block, uint8_t value) {
  fill_words(block, doubled(value), VISIBLE_WORDS);
}

void fill_whole_block(colour_block block, uint8_t value) {
  // 32768 words are 65536 bytes, a count beyond uint16_t.
  fill_words(block, doubled(value), BLOCK_WORDS);
}

void fill_whole_block(depth_block block, uint8_t value) {
  fill_words(block, doubled(value), BLOCK_WORDS);
}

void wait_for_retrace_start() {
  // Without this loop a call late in a retrace would return with little of it left.
  while (port_in(INPUT_STATUS_PORT) & VERTICAL_RETRACE_BIT) {
  }
  while (!(port_in(INPUT_STATUS_PORT) & VERTICAL_RETRACE_BIT)) {
  }
}

void present_frame(uint8_t colour) {
  wait_for_retrace_start();
  // The depth block is untouched here; the caller clears it.
  copy_to_display_and_fill(video_memory, back_buffer, doubled(colour),
                           VISIBLE_WORDS);
}
