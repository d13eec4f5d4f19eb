#include "raster/span.h"

#include "display/buffers.h"
#include "display/raster.h"
#include "raster/fixed.h"

// Hosted x86 builds draw runs sixteen columns at a time with SSE2, which
// every x86-64 has; the 16-bit build, and any other target, uses the
// per-pixel loop. Both give the same pixels.
#if defined(__SSE2__) && !defined(ZCUBE_DOS)
#define ZCUBE_WIDE_SPANS 1
#include <emmintrin.h>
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
// run to the raster. False when nothing of it is to be visited.
inline bool set_up_run(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
                       int16_t y, raster_run& run) {
  if (x1 > x2) {
    int16_t x = x1, depth = depth1;
    x1 = x2, depth1 = depth2;
    x2 = x, depth2 = depth;
  }
  if (x1 == x2) return false;
  // A left end exactly on the depth-0 plane is pushed behind it; this
  // changes both the start and the slope of the run.
  if (depth1 == 0) depth1 = 1;

  run.depth = int_to_fixed(depth1);
  run.step = fixed_step(int16_t(depth2 - depth1), int16_t(x2 - x1));

  // Off-raster pixels are discarded rather than written at their wrapped
  // offset, which for row 205 would land on row 0. The row is checked once
  // and the columns narrowed, keeping the depth where the run enters.
  if (y < 0 || y >= SCREEN_HEIGHT) return false;
  int32_t first = x1, last = x2;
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
  if (!set_up_run(x1, depth1, x2, depth2, y, run)) return;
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

// The running depth at column first + k is depth + k * step in wrapping
// 32-bit arithmetic, so every column's depth can be formed on its own and
// sixteen columns go through at once.
//
// The shade is the negated upper half of the running depth. Packing the
// upper halves to signed bytes with saturation keeps -127..0, the drawable
// window, exactly, and turns everything outside it into 1..127 or -128; after
// the negation (in bytes, wrapping) drawable columns hold their shade 0..127
// and every other column a negative byte. So a column is drawn when its byte
// is not negative and the stored entry is not greater.

// Read at 16 - n: n bytes of zeros, then all ones (past the run's end).
alignas(16) const int8_t PAST_RUN[32] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// The shades of sixteen columns from their running depths, four by four;
// negative where not drawable.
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
  __m128i kept =
      _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi8(stored, shades),
                                _mm_cmpgt_epi8(_mm_setzero_si128(), shades)),
                   past);
  if (_mm_movemask_epi8(kept) == 0xFFFF) return;
  _mm_storeu_si128(depths, blend(kept, stored, shades));
  _mm_storeu_si128(colours, blend(kept, _mm_loadu_si128(colours), shades));
}

}  // namespace

void draw_span(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
               int16_t y) {
  raster_run run;
  if (!set_up_run(x1, depth1, x2, depth2, y, run)) return;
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
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(PAST_RUN + 16 - left));
    write_16(colour + k, depths + k, shades_of(a, b, c, d), past);
    a = _mm_add_epi32(a, sixteen_steps);
    b = _mm_add_epi32(b, sixteen_steps);
    c = _mm_add_epi32(c, sixteen_steps);
    d = _mm_add_epi32(d, sixteen_steps);
  }
}

#endif
