// A run's 16.16 depth step by a multiplication instead of a division, for
// the SSE2 span filler (span_16.cpp).
#pragma once

#include <stdint.h>

#include "display/raster.h"
#include "raster/fixed.h"

// Runs as wide as the raster divide by a multiplication: for widths up to
// 320 and every 16-bit difference, |difference| * ceil(2^41 / width) / 2^25
// is exactly |difference| * 65536 / width truncated, since the excess of
// the multiplier adds less than 2^15 / 2^25, below 1 / width.
constexpr uint16_t WIDEST_RECIPROCAL = SCREEN_WIDTH;

struct reciprocal_table {
  uint64_t of[WIDEST_RECIPROCAL + 1];
};

constexpr reciprocal_table make_reciprocals() {
  reciprocal_table table{};
  for (uint64_t width = 1; width <= WIDEST_RECIPROCAL; ++width)
    table.of[width] = ((uint64_t(1) << 41) + width - 1) / width;
  return table;
}

inline constexpr reciprocal_table RECIPROCALS = make_reciprocals();

// fixed_step(difference, width) for a run of `width` columns, 1..65535
// (a width above 32767 arrives wrapped, as in fixed_step).
inline int32_t run_step(int16_t difference, int16_t signed_width) {
  const uint16_t width = uint16_t(signed_width);
  if (__builtin_expect(width > WIDEST_RECIPROCAL, 0))
    return fixed_step(difference, signed_width);
  // The sign is applied with a mask rather than a branch: rows of one
  // triangle may go either way when their depth hardly changes.
  const uint32_t negative = uint32_t(int32_t(difference) >> 31);
  const uint32_t size = (uint32_t(int32_t(difference)) ^ negative) - negative;
  const uint32_t quotient =
      uint32_t((uint64_t(size) * RECIPROCALS.of[width]) >> 25);
  return int32_t((quotient ^ negative) - negative);
}
