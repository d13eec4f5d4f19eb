// Runs drawn 32 columns at a time with AVX2, for the eight-row triangle
// walk of rows_32.cpp. All pixel writes of the AVX2 path are in this file.
#pragma once

#include <immintrin.h>
#include <stdint.h>

#include "display/buffers.h"
#include "raster/drawable_window.h"
#include "raster/x86/past_run.h"

#define ZCUBE_AVX2 __attribute__((target("avx2")))

// The running depth at column first + k is depth + k * step in wrapping
// 32-bit arithmetic, so every column's depth can be formed on its own and
// thirty-two columns go through at once.
//
// The shade is the negated upper half of the running depth. Packing the
// upper halves to signed bytes with saturation keeps -127..0, the drawable
// window (drawable_window.h), exactly, and turns everything outside it into
// 1..127 or -128; after the negation (in bytes, wrapping) drawable columns
// hold their shade 0..127 and every other column a negative byte. So a
// column is drawn when its byte is not negative and the stored entry is not
// greater.
static_assert(NEAREST_SHADE == INT8_MAX && FARTHEST_SHADE == 0,
              "the window's ends are the signed byte's");

// Marks the columns of a group beyond the first `columns` (0..32) of it.
ZCUBE_AVX2 inline __m256i past_columns(uint32_t columns) {
  return _mm256_loadu_si256(
      reinterpret_cast<const __m256i*>(PAST_RUN + 32 - columns));
}

// Marks the first `columns` (0..32) columns of a group.
ZCUBE_AVX2 inline __m256i columns_before(uint32_t columns) {
  return _mm256_xor_si256(past_columns(columns), _mm256_set1_epi8(-1));
}

// What the window test and the depth test leave in both blocks for 32
// columns: `stored` and `old` are what the depth and colour blocks held,
// `outside` marks the columns outside the run, which keep their bytes.
struct group_bytes {
  __m256i depths, colours;
};

ZCUBE_AVX2 inline group_bytes test_32(__m256i stored, __m256i old,
                                      __m256i shades, __m256i outside) {
  // Columns outside the run are made undrawable. A column is kept where the
  // stored entry is greater or the shade is negative: both at once, as a
  // shade below zero is below any entry raised to zero.
  shades = _mm256_or_si256(shades, outside);
  const __m256i kept = _mm256_cmpgt_epi8(
      _mm256_max_epi8(stored, _mm256_setzero_si256()), shades);
  return {_mm256_blendv_epi8(shades, stored, kept),
          _mm256_blendv_epi8(shades, old, kept)};
}

// The tests and both writes for 32 consecutive columns.
ZCUBE_AVX2 inline void write_32(uint8_t* colour, int8_t* depth, __m256i shades,
                                __m256i outside) {
  __m256i* depths = reinterpret_cast<__m256i*>(depth);
  __m256i* colours = reinterpret_cast<__m256i*>(colour);
  const group_bytes written = test_32(
      _mm256_loadu_si256(depths), _mm256_loadu_si256(colours), shades, outside);
  _mm256_storeu_si256(depths, written.depths);
  _mm256_storeu_si256(colours, written.colours);
}

// The running depths of one group of 32 columns, and the step to the next
// group. Lane e of a holds column 16 * (e / 4) + 2 * (e % 4), and b, c and
// d the columns 1, 8 and 9 further on: the order in which the interleaving
// and the in-lane pack of shades_32 put the bytes.
struct group_depths {
  __m256i a, b, c, d;
  __m256i group_step;
};

// The depths of a group whose lane e starts at depths[e] + columns[e] *
// steps[e]; b, c and d follow from a as above.
ZCUBE_AVX2 inline group_depths group_at(__m256i depths, __m256i steps,
                                        __m256i columns) {
  group_depths g;
  g.a = _mm256_add_epi32(depths, _mm256_mullo_epi32(columns, steps));
  g.b = _mm256_add_epi32(g.a, steps);
  g.c = _mm256_add_epi32(g.a, _mm256_slli_epi32(steps, 3));
  g.d = _mm256_add_epi32(g.c, steps);
  g.group_step = _mm256_slli_epi32(steps, 5);
  return g;
}

ZCUBE_AVX2 inline group_depths first_group(int32_t depth, int32_t step) {
  return group_at(_mm256_set1_epi32(depth), _mm256_set1_epi32(step),
                  _mm256_setr_epi32(0, 2, 4, 6, 16, 18, 20, 22));
}

ZCUBE_AVX2 inline void next_group(group_depths& g) {
  g.a = _mm256_add_epi32(g.a, g.group_step);
  g.b = _mm256_add_epi32(g.b, g.group_step);
  g.c = _mm256_add_epi32(g.c, g.group_step);
  g.d = _mm256_add_epi32(g.d, g.group_step);
}

// The upper halves of a and b interleaved as 16-bit words: a's moved down
// into the even words, b's left in place in the odd ones.
ZCUBE_AVX2 inline __m256i upper_halves(__m256i a, __m256i b) {
  return _mm256_blend_epi16(_mm256_srli_epi32(a, 16), b, 0xAA);
}

// The shades of a group's 32 columns, in column order; negative where not
// drawable.
ZCUBE_AVX2 inline __m256i shades_32(const group_depths& g) {
  __m256i upper_ab = upper_halves(g.a, g.b);
  __m256i upper_cd = upper_halves(g.c, g.d);
  return _mm256_sub_epi8(_mm256_setzero_si256(),
                         _mm256_packs_epi16(upper_ab, upper_cd));
}

// Draws `count` (1..320) columns from pixel `offset` on, the first at
// running depth `depth`. The groups start on 32-byte boundaries of the
// blocks, where a group of 32 loads and stores much faster than across two
// cache lines; the first group's columns before the run and the last
// group's columns past it are read and rewritten unchanged. A row is ten
// whole groups, so no group reaches outside the run's row.
ZCUBE_AVX2 inline void fill_run_32(uint32_t offset, uint32_t count,
                                   int32_t depth, int32_t step) {
  const uint32_t before = offset % 32;
  uint8_t* colour = back_buffer + (offset - before);
  int8_t* depths = depth_buffer + (offset - before);
  group_depths g =
      first_group(int32_t(uint32_t(depth) - before * uint32_t(step)), step);
  const uint32_t end = before + count;
  const uint32_t last = (end - 1) / 32 * 32;
  const __m256i before_run = columns_before(before);
  if (last == 0) {
    write_32(colour, depths, shades_32(g),
             _mm256_or_si256(before_run, past_columns(end)));
    return;
  }
  write_32(colour, depths, shades_32(g), before_run);
  next_group(g);
  for (uint32_t k = 32; k != last; k += 32) {
    write_32(colour + k, depths + k, shades_32(g), _mm256_setzero_si256());
    next_group(g);
  }
  write_32(colour + last, depths + last, shades_32(g),
           past_columns(end - last));
}

// Two runs of 1..16 columns drawn as one group: the first in the lower half
// of the vectors, the second in the upper half, each with its own depth and
// step. Each half reads and rewrites up to 15 bytes past its run unchanged.
// The first run must lie on an earlier row: the bytes past it may be the
// second run's, so its half is stored first and then overwritten.
ZCUBE_AVX2 inline void fill_two_short_runs(
    uint32_t first_offset, uint32_t first_count, int32_t first_depth,
    int32_t first_step, uint32_t second_offset, uint32_t second_count,
    int32_t second_depth, int32_t second_step) {
  // Each half holds columns 0..15 of its own run.
  const group_depths g = group_at(
      _mm256_set_m128i(_mm_set1_epi32(second_depth),
                       _mm_set1_epi32(first_depth)),
      _mm256_set_m128i(_mm_set1_epi32(second_step), _mm_set1_epi32(first_step)),
      _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
  uint8_t* first_colour = back_buffer + first_offset;
  uint8_t* second_colour = back_buffer + second_offset;
  int8_t* first_depths = depth_buffer + first_offset;
  int8_t* second_depths = depth_buffer + second_offset;
  const group_bytes written = test_32(
      _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(second_depths),
                          reinterpret_cast<const __m128i*>(first_depths)),
      _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(second_colour),
                          reinterpret_cast<const __m128i*>(first_colour)),
      shades_32(g),
      _mm256_loadu2_m128i(
          reinterpret_cast<const __m128i*>(PAST_RUN + 32 - second_count),
          reinterpret_cast<const __m128i*>(PAST_RUN + 32 - first_count)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(first_depths),
                   _mm256_castsi256_si128(written.depths));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(second_depths),
                   _mm256_extracti128_si256(written.depths, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(first_colour),
                   _mm256_castsi256_si128(written.colours));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(second_colour),
                   _mm256_extracti128_si256(written.colours, 1));
}
