#include "raster/span.h"

#include "display/buffers.h"
#include "display/raster.h"
#include "raster/fixed.h"

// Hosted x86 builds draw runs many columns at a time (see span.h); the
// 16-bit build, and any other target, uses the per-pixel loop. All give the
// same pixels.
#if defined(ZCUBE_WIDE_SPANS)
#include <immintrin.h>

#include "raster/groups_32.h"
#endif

constexpr int16_t NEAREST_SHADE = 127;

namespace {

// The part of a run that lies on the raster: its first pixel's offset, its
// number of columns, and the running depth at its first column with the
// step per column.
struct raster_run {
  uint32_t offset;
  int32_t count;
  int32_t depth;
  int32_t step;
};

// Orders the ends, makes the running depth and its step, and narrows the
// run to the raster. False when nothing of it is to be visited. The step
// comes from `step_of`, which must give fixed_step's value; the ends are
// ordered by selection rather than by a branch, which the rows of one
// triangle, going either way, would mispredict.
template <int32_t (*step_of)(int16_t difference, int16_t width)>
inline bool set_up_run(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
                       int16_t y, raster_run& run) {
  const bool swap = x1 > x2;
  const int16_t left = swap ? x2 : x1, right = swap ? x1 : x2;
  int16_t left_depth = swap ? depth2 : depth1;
  const int16_t right_depth = swap ? depth1 : depth2;
  if (left == right) return false;
  // A left end exactly on the depth-0 plane is pushed behind it; this
  // changes both the start and the slope of the run.
  if (left_depth == 0) left_depth = 1;

  run.depth = int_to_fixed(left_depth);
  run.step = step_of(int16_t(right_depth - left_depth), int16_t(right - left));

  // Off-raster pixels are discarded rather than written at their wrapped
  // offset, which for row 205 would land on row 0. The row is checked once
  // and the columns narrowed, keeping the depth where the run enters.
  if (y < 0 || y >= SCREEN_HEIGHT) return false;
  int32_t first = left, last = right;
  if (first < 0) {
    run.depth =
        int32_t(uint32_t(run.depth) + uint32_t(-first) * uint32_t(run.step));
    first = 0;
  }
  if (last > SCREEN_WIDTH - 1) last = SCREEN_WIDTH - 1;
  if (first > last) return false;
  // Within the raster the offset never wraps, so it can be kept in 32 bits
  // and used for addressing as it is.
  run.offset = uint32_t(y * SCREEN_WIDTH + first);
  run.count = last - first + 1;
  return true;
}

}  // namespace

void draw_span_reference(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
                         int16_t y) {
  raster_run run;
  if (!set_up_run<fixed_step>(x1, depth1, x2, depth2, y, run)) return;
  uint32_t offset = run.offset;
  int32_t depth = run.depth;
  // Per pixel: one addition, a window test, one read and two writes.
  for (uint32_t end = offset + uint32_t(run.count); offset != end; ++offset) {
    int16_t shade = int16_t(-fixed_floor(depth));
    if (shade >= 0 && shade <= NEAREST_SHADE && depth_buffer[offset] <= shade) {
      depth_buffer[offset] = int8_t(shade);
      back_buffer[offset] = uint8_t(shade);
    }
    depth = fixed_add(depth, run.step);
  }
}

#if !defined(ZCUBE_WIDE_SPANS)

void draw_span(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
               int16_t y) {
  draw_span_reference(x1, depth1, x2, depth2, y);
}

#else

namespace {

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

constexpr reciprocal_table RECIPROCALS = make_reciprocals();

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

// The shades of sixteen columns from their running depths, four by four;
// negative where not drawable. The packing is that of groups of 32
// (groups_32.h).
inline __m128i shades_of(__m128i a, __m128i b, __m128i c, __m128i d) {
  __m128i upper_ab =
      _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
  __m128i upper_cd =
      _mm_packs_epi32(_mm_srai_epi32(c, 16), _mm_srai_epi32(d, 16));
  return _mm_sub_epi8(_mm_setzero_si128(), _mm_packs_epi16(upper_ab, upper_cd));
}

// Where `kept` is all ones the byte of `old` stays, elsewhere `shades` goes
// in.
inline __m128i blend(__m128i kept, __m128i old, __m128i shades) {
  return _mm_or_si128(_mm_and_si128(kept, old), _mm_andnot_si128(kept, shades));
}

// The window test, the depth test and both writes for sixteen columns;
// `past` marks the columns beyond the run, which are rewritten unchanged.
inline void write_16(uint8_t* colour, int8_t* depth, __m128i shades,
                     __m128i past) {
  __m128i* depths = reinterpret_cast<__m128i*>(depth);
  __m128i* colours = reinterpret_cast<__m128i*>(colour);
  __m128i stored = _mm_loadu_si128(depths);
  __m128i old = _mm_loadu_si128(colours);
  __m128i kept =
      _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi8(stored, shades),
                                _mm_cmpgt_epi8(_mm_setzero_si128(), shades)),
                   past);
  _mm_storeu_si128(depths, blend(kept, stored, shades));
  _mm_storeu_si128(colours, blend(kept, old, shades));
}

void fill_16(const raster_run& run) {
  uint8_t* colour = back_buffer + run.offset;
  int8_t* depths = depth_buffer + run.offset;
  const uint32_t count = uint32_t(run.count);
  const int32_t depth = run.depth;
  const uint32_t s = uint32_t(run.step);

  // Every group of sixteen columns goes the same way, the last one with the
  // columns past the run kept: it reads and rewrites up to 15 bytes beyond
  // the run unchanged, which lie inside the 65536-byte blocks.
  __m128i a = _mm_setr_epi32(depth, int32_t(uint32_t(depth) + s),
                             int32_t(uint32_t(depth) + 2 * s),
                             int32_t(uint32_t(depth) + 3 * s));
  const __m128i four_steps = _mm_set1_epi32(int32_t(4 * s));
  __m128i b = _mm_add_epi32(a, four_steps);
  __m128i c = _mm_add_epi32(b, four_steps);
  __m128i d = _mm_add_epi32(c, four_steps);
  const __m128i sixteen_steps = _mm_set1_epi32(int32_t(16 * s));
  for (uint32_t k = 0; k < count; k += 16) {
    uint32_t left = count - k < 16 ? count - k : 16;
    __m128i past =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(PAST_RUN + 32 - left));
    write_16(colour + k, depths + k, shades_of(a, b, c, d), past);
    a = _mm_add_epi32(a, sixteen_steps);
    b = _mm_add_epi32(b, sixteen_steps);
    c = _mm_add_epi32(c, sixteen_steps);
    d = _mm_add_epi32(d, sixteen_steps);
  }
}

ZCUBE_AVX2 void draw_span_32(int16_t x1, int16_t depth1, int16_t x2,
                             int16_t depth2, int16_t y) {
  raster_run run;
  if (!set_up_run<run_step>(x1, depth1, x2, depth2, y, run)) return;
  fill_run_32(run.offset, uint32_t(run.count), run.depth, run.step);
}

// Whether the processor runs AVX2; asked once, before main.
bool runs_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

const bool HAS_AVX2 = runs_avx2();
bool groups_of_32 = HAS_AVX2;

}  // namespace

bool span_groups_of_32() { return groups_of_32; }

bool set_span_group_width(int16_t columns) {
  if (columns == 16) {
    groups_of_32 = false;
    return true;
  }
  if (columns == 32 && HAS_AVX2) {
    groups_of_32 = true;
    return true;
  }
  return false;
}

void draw_span(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
               int16_t y) {
  if (groups_of_32) {
    draw_span_32(x1, depth1, x2, depth2, y);
    return;
  }
  raster_run run;
  if (set_up_run<run_step>(x1, depth1, x2, depth2, y, run)) fill_16(run);
}

#endif
