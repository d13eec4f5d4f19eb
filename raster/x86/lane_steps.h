// 16.16 steps formed eight lanes at a time with AVX2, for the row set-up
// of rows_32.cpp.
#pragma once

#include <immintrin.h>
#include <stdint.h>

#include "raster/x86/groups_32.h"

// The 16-bit value in the lower half of each lane, sign-extended.
ZCUBE_AVX2 inline __m256i lower_half_signed(__m256i v) {
  return _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
}

// scaled / divisor truncated toward zero, lane by lane, for |scaled| up to
// 2^31 and divisors 1..32768 of either sign. In double precision the
// quotient is off by at most 2^31 * 2^-53, well below the 1/32768 by which
// an inexact quotient misses every integer, so truncating it is exact; the
// one quotient out of range, 2^31, converts to -2^31 as a wrapping division
// would give it.
ZCUBE_AVX2 inline __m256i divide_truncated(__m256i scaled, __m256i divisor) {
  const __m256d low =
      _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(scaled)),
                    _mm256_cvtepi32_pd(_mm256_castsi256_si128(divisor)));
  const __m256d high =
      _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(scaled, 1)),
                    _mm256_cvtepi32_pd(_mm256_extracti128_si256(divisor, 1)));
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm256_cvttpd_epi32(low)),
      _mm256_cvttpd_epi32(high), 1);
}

// difference * 65536 / divisor truncated toward zero, for 16-bit
// differences and divisors 1..32768 of either sign: in single precision,
// all eight lanes in one division, where every |difference| is below 256
// (as the cube's always are), else as divide_truncated. In range the
// quotient is below 2^24 / |divisor| and off by at most that times 2^-24,
// below the 1/|divisor| by which an inexact quotient misses every integer.
ZCUBE_AVX2 inline __m256i fixed_steps(__m256i difference, __m256i divisor) {
  const __m256i scaled = _mm256_slli_epi32(difference, 16);
  const __m256i too_big =
      _mm256_cmpgt_epi32(_mm256_abs_epi32(difference), _mm256_set1_epi32(255));
  if (!_mm256_testz_si256(too_big, too_big))
    return divide_truncated(scaled, divisor);
  return _mm256_cvttps_epi32(
      _mm256_div_ps(_mm256_cvtepi32_ps(scaled), _mm256_cvtepi32_ps(divisor)));
}
