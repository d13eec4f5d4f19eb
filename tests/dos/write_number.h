// A number in decimal on the console, for the DOS test programs' reports.
#pragma once

#include <stdint.h>

#include "display/machine.h"

inline void write_number(int32_t value) {
  char digits[12];
  char* first = digits + sizeof digits - 1;
  *first = 0;
  uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  do {
    *--first = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) *--first = '-';
  console_write(first);
}
