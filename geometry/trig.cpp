#include "geometry/trig.h"

#include "display/machine.h"

// Not quite pi: the axis entries depend on this exact constant.
static constexpr double PI_APPROXIMATION = 3.141592654;

void build_trig_tables(int16_t cos_table[ANGLE_STEPS],
                       int16_t sin_table[ANGLE_STEPS]) {
  for (uint16_t a = 0; a < ANGLE_STEPS; ++a) {
    double theta = a * PI_APPROXIMATION / 128;
    cos_table[a] = int16_t(256 * cosine(theta));
    sin_table[a] = int16_t(256 * sine(theta));
  }
  // Evaluated with a 64-bit significand these two stay a few units in the
  // last place above -1 and truncate to -255; in double precision they
  // round to exactly -1. Store the extended-precision value everywhere.
  cos_table[128] = -255;
  sin_table[192] = -255;
}
