// The tables that ZCUBE.COM carries (written at build time by
// zcube-trig-tables) are this build's own, entry for entry.
#include <gtest/gtest.h>

#include "geometry/trig.h"
#include "trig_values.h"

namespace {

TEST(CarriedTrigTables, EqualTheTablesComputedAtStartUp) {
  int16_t cos_table[ANGLE_STEPS], sin_table[ANGLE_STEPS];
  build_trig_tables(cos_table, sin_table);
  for (uint16_t a = 0; a < ANGLE_STEPS; ++a) {
    EXPECT_EQ(COS_VALUES[a], cos_table[a]) << "cos_table[" << a << "]";
    EXPECT_EQ(SIN_VALUES[a], sin_table[a]) << "sin_table[" << a << "]";
  }
}

}  // namespace
