#include "display/video.h"

#include "display/machine.h"
#include "display/ports.h"

void set_video_mode(uint8_t mode) { bios_set_video_mode(mode); }

void set_palette() {
  // The index is set anew for every entry instead of trusting the DAC to
  // advance it after three data writes.
  for (uint16_t i = 0; i < 256; ++i) {
    port_out(DAC_PIXEL_MASK_PORT, 0xFF);
    port_out(DAC_WRITE_INDEX_PORT, uint8_t(i));
    port_out(DAC_DATA_PORT, 0);
    port_out(DAC_DATA_PORT, uint8_t(i >> 2));
    port_out(DAC_DATA_PORT, uint8_t(i >> 1));
  }
}
