// 16.16 fixed point held in 32-bit signed integers.
#pragma once

#include <stdint.h>

// difference * 65536 / length, truncated toward zero. Both operands are
// 16-bit differences; the quotient is exact in 32-bit integer division.
inline int32_t fixed_step(int16_t difference, int16_t length) {
  int32_t scaled = int32_t(difference) * 65536;
  // -2^31 / -1 does not fit; wrap it as the hardware would not.
  if (length == -1) return int32_t(0u - uint32_t(scaled));
  return scaled / length;
}

// Additions wrap at 32 bits.
inline int32_t fixed_add(int32_t a, int32_t b) {
  return int32_t(uint32_t(a) + uint32_t(b));
}

// The integer part, the upper 16 bits: the floor.
inline int16_t fixed_floor(int32_t value) { return int16_t(value >> 16); }

inline int32_t int_to_fixed(int16_t value) { return int32_t(value) * 65536; }
