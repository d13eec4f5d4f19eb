// VGA registers and BIOS video modes the program uses.
#pragma once

#include <stdint.h>

constexpr uint16_t DAC_PIXEL_MASK_PORT = 0x3C6;
constexpr uint16_t DAC_WRITE_INDEX_PORT = 0x3C8;
constexpr uint16_t DAC_DATA_PORT = 0x3C9;
constexpr uint16_t INPUT_STATUS_PORT = 0x3DA;
constexpr uint8_t VERTICAL_RETRACE_BIT = 0x08;

constexpr uint8_t MODE_TEXT_80X25 = 0x03;
constexpr uint8_t MODE_320X200X256 = 0x13;
