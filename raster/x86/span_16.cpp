#include "raster/x86/span_16.h"

#include <immintrin.h>

#include "display/buffers.h"
#include "raster/drawable_window.h"
#include "raster/run.h"
#include "raster/x86/past_run.h"
#include "raster/x86/run_step.h"

// All pixel writes of the SSE2 path are in this file.

namespace {

// The running depth at column k of a run is depth + k * step in wrapping
// 32-bit arithmetic, so sixteen columns' depths are formed side by side.
// Packing their upper halves to signed bytes with saturation keeps -127..0,
// the drawable window (drawable_window.h), exactly, and turns everything
// outside it into 1..127 or -128; after the negation (in bytes, wrapping)
// drawable columns hold their shade 0..127 and every other column a
// negative byte.
static_assert(NEAREST_SHADE == INT8_MAX && FARTHEST_SHADE == 0,
              "the window's ends are the signed byte's");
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

}  // namespace

void draw_span_16(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
                  int16_t y) {
  raster_run run;
  if (set_up_run<run_step>(x1, depth1, x2, depth2, y, run)) fill_16(run);
}
