// build_trig_tables without floating point: the values that the same rule
// (geometry/trig.cpp) gives on the build machine, written into
// trig_values.h when the program is built. A PC without a coprocessor runs
// this start-up as well as one with.
#include "geometry/trig.h"
#include "trig_values.h"

void build_trig_tables(int16_t cos_table[ANGLE_STEPS],
                       int16_t sin_table[ANGLE_STEPS]) {
  for (uint16_t a = 0; a < ANGLE_STEPS; ++a) {
    cos_table[a] = COS_VALUES[a];
    sin_table[a] = SIN_VALUES[a];
  }
}
