// The fast paths' steps against fixed_step's exact division: the row
// set-up's, eight lanes at a time, for every 16-bit difference over the
// divisors that rows can have, and the SSE2 span filler's reciprocal step
// for every difference over every width of a run on the raster.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/fixed.h"
#include "raster/x86/choice.h"
#include "raster/x86/lane_steps.h"
#include "raster/x86/run_step.h"

namespace {

TEST(RunStep, EqualsFixedStepForEveryDifferenceAndWidth) {
  int failures = 0;
  for (int width = 1; width <= WIDEST_RECIPROCAL; ++width) {
    for (int difference = -32768; difference < 32768; ++difference) {
      const int32_t got = run_step(int16_t(difference), int16_t(width));
      const int32_t want = fixed_step(int16_t(difference), int16_t(width));
      if (got != want && failures++ < 3)
        ADD_FAILURE() << difference << " * 65536 / " << width << " gave " << got
                      << ", want " << want;
    }
  }
}

// Every width of a run on the raster either way, and wider ones up to the
// wrapped 16-bit extremes.
std::vector<int16_t> row_divisors() {
  std::vector<int16_t> divisors;
  for (int width = 1; width <= 320; ++width) {
    divisors.push_back(int16_t(width));
    divisors.push_back(int16_t(-width));
  }
  for (int width = 321; width <= 32767; width += 331) {
    divisors.push_back(int16_t(width));
    divisors.push_back(int16_t(-width));
  }
  for (int width : {32767, -32767, -32768}) divisors.push_back(int16_t(width));
  return divisors;
}

// fixed_steps for eight differences over one divisor.
ZCUBE_AVX2 void steps_of(const int32_t* differences, int16_t divisor,
                         int32_t* steps) {
  const __m256i quotients = fixed_steps(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(differences)),
      _mm256_set1_epi32(divisor));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(steps), quotients);
}

TEST(LaneSteps, EqualFixedStepForEveryDifference) {
  // Groups of 32 are taken only where the processor runs AVX2.
  if (!set_span_group_width(32)) GTEST_SKIP() << "no AVX2 here";
  for (int16_t divisor : row_divisors()) {
    int failures = 0;
    for (int first = -32768; first < 32768; first += 8) {
      int32_t differences[8], steps[8];
      for (int lane = 0; lane < 8; ++lane) differences[lane] = first + lane;
      steps_of(differences, divisor, steps);
      for (int lane = 0; lane < 8; ++lane) {
        const int32_t want = fixed_step(int16_t(first + lane), divisor);
        if (steps[lane] != want && failures++ < 3)
          ADD_FAILURE() << (first + lane) << " * 65536 / " << divisor
                        << " gave " << steps[lane] << ", want " << want;
      }
    }
  }
}

}  // namespace
