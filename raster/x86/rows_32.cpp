#include "raster/x86/rows_32.h"

#include <immintrin.h>

#include "display/raster.h"
#include "raster/drawable_window.h"
#include "raster/run.h"
#include "raster/x86/groups_32.h"
#include "raster/x86/lane_steps.h"

// A row's set-up (the order of its ends, its running depth and step, the
// narrowing to the raster) is the same arithmetic for every row, so eight
// rows go through it at once in the lanes of a vector. A third of the cube's
// rows are 16 columns or shorter: those are drawn two to a vector of 32,
// the others as draw_span draws them. Rows whose depth stays outside the
// drawable window from end to end are dropped in the set-up: about a sixth
// of the cube's rows lie wholly behind the depth-0 plane. The order of the rows
// does not change what is drawn: a pixel ends up with the greatest shade
// offered to it that is not below what it held.

namespace {

constexpr int32_t LANES = 8;
// Rows off the raster draw nothing and are never set up, and each half
// starts on a whole vector, so a triangle sets up at most this many rows.
constexpr int32_t MOST_ROWS = SCREEN_HEIGHT + LANES;
static_assert(MOST_ROWS % LANES == 0);

struct row_set_ups {
  alignas(32) uint32_t offset[MOST_ROWS];
  alignas(32) uint32_t count[MOST_ROWS];  // 0: nothing to draw
  alignas(32) int32_t depth[MOST_ROWS];
  alignas(32) int32_t step[MOST_ROWS];
};

// Rows of up to 16 columns, and longer ones. Each list is appended eight
// entries at a time, whatever the number kept, in the order of the rows.
enum row_kind { SHORT_ROWS, LONG_ROWS, ROW_KINDS };

struct row_lists {
  alignas(32) uint32_t row[ROW_KINDS][MOST_ROWS + LANES];
};

// The lengths of the lists, apart from them so that they can stay in
// registers.
using list_sizes = uint32_t[ROW_KINDS];

// The rows of the triangle being drawn, set up for both halves before any
// is drawn, so that the short rows of both can be paired.
row_set_ups set_ups;
row_lists lists;
list_sizes sizes;
int32_t rows_set_up;

// For each 8-bit lane mask, the numbers of its set lanes in order, one per
// byte: what a list appends for that mask.
struct lane_picks {
  uint64_t of[256];
};

constexpr lane_picks make_lane_picks() {
  lane_picks picks{};
  for (uint32_t mask = 0; mask < 256; ++mask) {
    uint32_t taken = 0;
    for (uint64_t lane = 0; lane < LANES; ++lane)
      if (mask >> lane & 1) picks.of[mask] |= lane << (8 * taken++);
  }
  return picks;
}

constexpr lane_picks LANE_PICKS = make_lane_picks();

// Appends the rows first + lane of the lanes that `chosen` marks.
ZCUBE_AVX2 inline void append_rows(row_kind kind, __m256i chosen,
                                   __m256i first) {
  const uint32_t mask =
      uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(chosen)));
  const __m256i lanes = _mm256_cvtepu8_epi32(
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&LANE_PICKS.of[mask])));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lists.row[kind] + sizes[kind]),
                      _mm256_add_epi32(first, lanes));
  sizes[kind] += uint32_t(__builtin_popcount(mask));
}

// An edge's 16.16 values in the rows of the eight lanes, `skipped` rows in.
struct edge_lanes {
  __m256i x, depth;
  __m256i x_step, depth_step;  // eight rows' worth

  ZCUBE_AVX2 edge_lanes(const edge& side, int32_t skipped) {
    const __m256i rows = _mm256_add_epi32(
        _mm256_set1_epi32(skipped), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    x = _mm256_add_epi32(
        _mm256_set1_epi32(side.x),
        _mm256_mullo_epi32(rows, _mm256_set1_epi32(side.x_step)));
    depth = _mm256_add_epi32(
        _mm256_set1_epi32(side.depth),
        _mm256_mullo_epi32(rows, _mm256_set1_epi32(side.depth_step)));
    x_step = _mm256_set1_epi32(int32_t(uint32_t(side.x_step) * LANES));
    depth_step = _mm256_set1_epi32(int32_t(uint32_t(side.depth_step) * LANES));
  }

  ZCUBE_AVX2 void next_rows() {
    x = _mm256_add_epi32(x, x_step);
    depth = _mm256_add_epi32(depth, depth_step);
  }
};

// Marks the rows that cannot draw anything: both ends' depths lie on one
// side of the drawable window, NEAREST_DEPTH..FARTHEST_DEPTH. Two such depths
// differ by less than 2^15, so when the row's width does not wrap either,
// its 16.16 depth runs from the left end's toward the right end's a truncated
// step at a time and never past it: every column, on the raster or off it, lies
// between the two. A row whose width wraps is drawn as it is.
ZCUBE_AVX2 inline __m256i outside_drawable_window(__m256i left_depth,
                                                  __m256i right_depth,
                                                  __m256i width) {
  const __m256i behind =
      _mm256_cmpgt_epi32(_mm256_min_epi32(left_depth, right_depth),
                         _mm256_set1_epi32(FARTHEST_DEPTH));
  const __m256i too_near =
      _mm256_cmpgt_epi32(_mm256_set1_epi32(NEAREST_DEPTH),
                         _mm256_max_epi32(left_depth, right_depth));
  return _mm256_and_si256(_mm256_or_si256(behind, too_near),
                          _mm256_cmpgt_epi32(width, _mm256_setzero_si256()));
}

// Sets up rows first_row + at + 0..7 (those below `rows`, counted from
// first_row) as set_up_run does, one per lane, as set-ups into..into + 7,
// and lists them by kind.
ZCUBE_AVX2 inline void set_up_eight(const edge_lanes& long_side,
                                    const edge_lanes& short_side,
                                    int32_t first_row, int32_t at, int32_t rows,
                                    int32_t into) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);

  const __m256i x1 = _mm256_srai_epi32(long_side.x, 16);
  const __m256i depth1 = _mm256_srai_epi32(long_side.depth, 16);
  const __m256i x2 = _mm256_srai_epi32(short_side.x, 16);
  const __m256i depth2 = _mm256_srai_epi32(short_side.depth, 16);

  const __m256i swap = _mm256_cmpgt_epi32(x1, x2);
  const __m256i left = _mm256_min_epi32(x1, x2);
  const __m256i right = _mm256_max_epi32(x1, x2);
  __m256i left_depth = _mm256_blendv_epi8(depth1, depth2, swap);
  const __m256i right_depth = _mm256_blendv_epi8(depth2, depth1, swap);
  // A left end on the depth-0 plane is pushed behind it, as set_up_run
  // does: the comparison's all-ones lanes subtract -1.
  static_assert(PUSHED_DEPTH == 0, "pushed by a comparison with zero");
  left_depth =
      _mm256_sub_epi32(left_depth, _mm256_cmpeq_epi32(left_depth, zero));

  const __m256i empty = _mm256_cmpeq_epi32(left, right);
  // Both differences wrap to 16 bits, as fixed_step takes them; an empty
  // row divides by 1 instead of 0 and is dropped below.
  const __m256i width = _mm256_blendv_epi8(
      lower_half_signed(_mm256_sub_epi32(right, left)), one, empty);
  const __m256i step = fixed_steps(
      lower_half_signed(_mm256_sub_epi32(right_depth, left_depth)), width);

  const __m256i first = _mm256_max_epi32(left, zero);
  const __m256i last =
      _mm256_min_epi32(right, _mm256_set1_epi32(SCREEN_WIDTH - 1));
  // Counted from SHADE_OF_DEPTH_0 as set_up_run counts it (shade_depth):
  // the shift leaves the 16-bit wrap of the difference.
  const __m256i depth = _mm256_add_epi32(
      _mm256_slli_epi32(
          _mm256_sub_epi32(left_depth, _mm256_set1_epi32(SHADE_OF_DEPTH_0)),
          16),
      _mm256_mullo_epi32(_mm256_sub_epi32(first, left), step));
  const __m256i past_rows =
      _mm256_cmpgt_epi32(_mm256_add_epi32(lanes, _mm256_set1_epi32(at)),
                         _mm256_set1_epi32(rows - 1));
  const __m256i dropped =
      _mm256_or_si256(_mm256_or_si256(_mm256_or_si256(empty, past_rows),
                                      _mm256_cmpgt_epi32(first, last)),
                      outside_drawable_window(left_depth, right_depth, width));

  const __m256i y = _mm256_add_epi32(lanes, _mm256_set1_epi32(first_row + at));
  const __m256i offset = _mm256_andnot_si256(
      dropped,
      _mm256_add_epi32(_mm256_mullo_epi32(y, _mm256_set1_epi32(SCREEN_WIDTH)),
                       first));
  const __m256i count = _mm256_andnot_si256(
      dropped, _mm256_add_epi32(_mm256_sub_epi32(last, first), one));

  _mm256_store_si256(reinterpret_cast<__m256i*>(set_ups.offset + into), offset);
  _mm256_store_si256(reinterpret_cast<__m256i*>(set_ups.count + into), count);
  _mm256_store_si256(reinterpret_cast<__m256i*>(set_ups.depth + into), depth);
  _mm256_store_si256(reinterpret_cast<__m256i*>(set_ups.step + into), step);

  // Runs of up to 16 columns go two to a vector.
  const __m256i short_row = _mm256_cmpeq_epi32(
      _mm256_srli_epi32(_mm256_add_epi32(count, _mm256_set1_epi32(15)), 4),
      one);
  const __m256i long_row = _mm256_cmpgt_epi32(count, _mm256_set1_epi32(16));
  const __m256i first_lane = _mm256_set1_epi32(into);
  append_rows(SHORT_ROWS, short_row, first_lane);
  append_rows(LONG_ROWS, long_row, first_lane);
}

ZCUBE_AVX2 inline void fill_listed(const uint32_t* rows, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t r = rows[i];
    fill_run_32(set_ups.offset[r], set_ups.count[r], set_ups.depth[r],
                set_ups.step[r]);
  }
}

// Sets up rows first_row..end_row - 1, all on the raster, `skipped` rows
// below the edges' current place.
ZCUBE_AVX2 void set_up_raster_rows(const edge& long_edge,
                                   const edge& short_edge, int32_t skipped,
                                   int32_t first_row, int32_t end_row) {
  edge_lanes long_side(long_edge, skipped), short_side(short_edge, skipped);
  const int32_t rows = end_row - first_row;
  // Each half starts on a whole vector, so that the stores are aligned.
  const int32_t start = rows_set_up;
  for (int32_t at = 0; at < rows; at += LANES) {
    set_up_eight(long_side, short_side, first_row, at, rows, start + at);
    long_side.next_rows();
    short_side.next_rows();
  }
  rows_set_up = start + (rows + LANES - 1) / LANES * LANES;
}

ZCUBE_AVX2 void draw_listed_rows() {
  const uint32_t* short_rows = lists.row[SHORT_ROWS];
  const uint32_t shorts = sizes[SHORT_ROWS];
  for (uint32_t i = 0; i + 1 < shorts; i += 2) {
    const uint32_t r = short_rows[i], s = short_rows[i + 1];
    fill_two_short_runs(set_ups.offset[r], set_ups.count[r], set_ups.depth[r],
                        set_ups.step[r], set_ups.offset[s], set_ups.count[s],
                        set_ups.depth[s], set_ups.step[s]);
  }
  if (shorts % 2) fill_listed(short_rows + shorts - 1, 1);
  fill_listed(lists.row[LONG_ROWS], sizes[LONG_ROWS]);
}

void move_on(edge& side, uint32_t rows) {
  side.x = int32_t(uint32_t(side.x) + rows * uint32_t(side.x_step));
  side.depth = int32_t(uint32_t(side.depth) + rows * uint32_t(side.depth_step));
}

// Sets up rows top..bottom - 1 exactly as draw_span would from the floors of
// the two edges, and moves both edges on by those rows.
void set_up_rows(edge& long_edge, edge& short_edge, int16_t top,
                 int16_t bottom) {
  if (top >= bottom) return;
  // Only rows 0..199 can draw anything.
  const int32_t first_row = top < 0 ? 0 : top;
  const int32_t end_row = bottom > SCREEN_HEIGHT ? SCREEN_HEIGHT : bottom;
  if (first_row < end_row)
    set_up_raster_rows(long_edge, short_edge, first_row - top, first_row,
                       end_row);
  // Row after row of wrapping additions come to this.
  const uint32_t rows = uint32_t(int32_t(bottom) - int32_t(top));
  move_on(long_edge, rows);
  move_on(short_edge, rows);
}

}  // namespace

void draw_triangle_rows_32(const triangle_rows& rows) {
  walk_halves(rows, set_up_rows);
  draw_listed_rows();
  rows_set_up = 0;
  for (uint32_t& size : sizes) size = 0;
}
