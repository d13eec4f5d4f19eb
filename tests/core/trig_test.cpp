// The fixed-point cosine and sine tables.
#include "geometry/trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct trig_tables {
  int16_t cos[ANGLE_STEPS];
  int16_t sin[ANGLE_STEPS];
  trig_tables() { build_trig_tables(cos, sin); }
};

TEST(TrigTables, AxisEntries) {
  trig_tables t;
  // On the axes the angle constant is a little more than pi, so these are
  // tiny non-zero values that truncate (not floor) to 0, and values a few
  // units in the last place above -1 that truncate to -255.
  EXPECT_EQ(t.cos[0], 256);
  EXPECT_EQ(t.sin[0], 0);
  EXPECT_EQ(t.cos[64], 0);
  EXPECT_EQ(t.sin[64], 256);
  EXPECT_EQ(t.cos[128], -255);
  EXPECT_EQ(t.sin[128], 0);
  EXPECT_EQ(t.cos[192], 0);
  EXPECT_EQ(t.sin[192], -255);
}

TEST(TrigTables, SampleEntries) {
  struct sample {
    int angle, cos, sin;
  };
  const sample samples[] = {
      {1, 255, 6},      {2, 255, 12},   {4, 254, 25},    {8, 251, 49},
      {16, 236, 97},    {32, 181, 181}, {63, 6, 255},    {65, -6, 255},
      {96, -181, 181},  {127, -255, 6}, {129, -255, -6}, {160, -181, -181},
      {224, 181, -181}, {255, 255, -6},
  };
  trig_tables t;
  for (const sample& s : samples) {
    EXPECT_EQ(t.cos[s.angle], s.cos) << "cos_table[" << s.angle << "]";
    EXPECT_EQ(t.sin[s.angle], s.sin) << "sin_table[" << s.angle << "]";
  }
}

TEST(TrigTables, IdentitiesOverAllAngles) {
  trig_tables t;
  for (int a = 0; a < 256; ++a) {
    EXPECT_EQ(t.cos[a], t.sin[(a + 64) % 256]) << "a = " << a;
    EXPECT_EQ(t.cos[a], t.cos[(256 - a) % 256]) << "a = " << a;
    // The two -255 entries break the odd symmetries where the other side is
    // +256 (sin 64 against sin 192, cos 0 against cos 128).
    if (a != 0 && a != 64 && a != 192) {
      EXPECT_EQ(t.sin[a], -t.sin[256 - a]) << "a = " << a;
    }
    if (a != 0 && a != 128) {
      EXPECT_EQ(t.cos[a], -t.cos[(128 + a) % 256]) << "a = " << a;
    }
  }
}

TEST(TrigTables, RangeAndWhereTheExtremesOccur) {
  trig_tables t;
  for (int a = 0; a < 256; ++a) {
    for (int16_t value : {t.cos[a], t.sin[a]}) {
      EXPECT_GE(value, -255) << "a = " << a;
      EXPECT_LE(value, 256) << "a = " << a;
    }
    EXPECT_EQ(t.cos[a] == 256, a == 0) << "a = " << a;
    EXPECT_EQ(t.sin[a] == 256, a == 64) << "a = " << a;
  }
}

// The tables are defined by an evaluation with a 64-bit significand. Where
// long double has one (x86), recompute every entry that way, apart from the
// three whose value the precision decides, which AxisEntries pins.
TEST(TrigTables, MatchExtendedPrecisionEvaluation) {
  if (std::numeric_limits<long double>::digits != 64)
    GTEST_SKIP() << "long double has no 64-bit significand here";
  trig_tables t;
  const double pi_approximation = 3.141592654;
  for (int a = 0; a < 256; ++a) {
    double theta = a * pi_approximation / 128;
    int want_cos = int(256 * std::cos(static_cast<long double>(theta)));
    int want_sin = int(256 * std::sin(static_cast<long double>(theta)));
    if (a != 128) {
      EXPECT_EQ(t.cos[a], want_cos) << "cos_table[" << a << "]";
    }
    if (a != 64 && a != 192) {
      EXPECT_EQ(t.sin[a], want_sin) << "sin_table[" << a << "]";
    }
  }
}

}  // namespace
