// Switching the display mode and loading the depth palette.
#pragma once

#include <stdint.h>

void set_video_mode(uint8_t mode);

// Entry i gets red 0, green i >> 2 and blue i >> 1 (the DAC keeps six bits).
void set_palette();
