// The raster layout shared by both blocks and the display memory: 320
// columns by 200 rows, one byte per pixel, row after row with no gap.
#pragma once

#include <stdint.h>

constexpr int16_t SCREEN_WIDTH = 320;
constexpr int16_t SCREEN_HEIGHT = 200;
constexpr uint16_t VISIBLE_BYTES = 64000;
constexpr uint16_t VISIBLE_WORDS = 32000;
