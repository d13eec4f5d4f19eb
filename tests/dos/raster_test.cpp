// TESTRAST.COM: ZCUBE.COM's span filler and triangle walk set against the
// plain per-pixel ones on the machine itself. Pseudo-random runs and
// triangles, weighted toward the edges (columns 0 and 319 and beyond, one
// column, ends in either order, depths crossing 0 and -127, rows -1 and 200,
// 16-bit wraps, wide and tall triangles), are drawn once by draw_span_dos or
// draw_triangle into one pair of blocks and once by draw_span or
// draw_triangle_by<walk_triangle_rows<draw_span>> into another; after each
// batch the pairs are compared byte for byte, tails included.
//
// Its output, redirected to a file, holds one "ok - " or "FAIL - " line per
// kind of case with the number of cases drawn, and for a failing batch the
// first differing offset and every case of the batch.
#include "display/raster.h"

#include "display/machine.h"
#include "platform/dos/span_fill.h"
#include "platform/dos/start.h"
#include "raster/span.h"
#include "raster/triangle.h"
#include "tests/dos/segment_registers.h"
#include "tests/dos/write_number.h"

namespace {

constexpr uint16_t RUN_BATCHES = 1000;
constexpr uint16_t RUNS_PER_BATCH = 64;
constexpr uint16_t TRIANGLE_BATCHES = 800;
constexpr uint16_t TRIANGLES_PER_BATCH = 16;

// What a batch starts from: the same in both pairs.
constexpr uint16_t DEPTH_FILLS[] = {0x8181, 0xFFFF, 0x0000, 0x4040,
                                    0x7F7F, 0x8080, 0x0101, 0x3F3F};

uint32_t random_state = 0x2545F491;

uint32_t next_random() {
  random_state ^= random_state << 13;
  random_state ^= random_state >> 17;
  random_state ^= random_state << 5;
  return random_state;
}

int16_t random_in(int16_t low, int16_t high) {
  return int16_t(low + int32_t(next_random() % uint32_t(high - low + 1)));
}

int16_t random_word() { return int16_t(next_random() >> 8); }

template <uint16_t N>
int16_t one_of(const int16_t (&values)[N]) {
  return values[next_random() % N];
}

constexpr int16_t EDGE_COLUMNS[] = {-32768, -1000, -2,  -1,  0,    1,
                                    2,      318,   319, 320, 1000, 32767};
constexpr int16_t EDGE_DEPTHS[] = {-32768, -129, -128, -127, -126, -2,   -1,
                                   0,      1,    2,    127,  128,  32767};
constexpr int16_t EDGE_ROWS[] = {-32768, -5,  -1,  0,   1,
                                 198,    199, 200, 205, 32767};

int16_t run_column() {
  switch (next_random() % 16) {
    case 0:
    case 1:
      return one_of(EDGE_COLUMNS);
    case 2:
      return random_word();
    default:
      return random_in(-40, 359);
  }
}

int16_t run_depth() {
  switch (next_random() % 16) {
    case 0:
    case 1:
      return one_of(EDGE_DEPTHS);
    case 2:
      return random_word();
    case 3:
    case 4:
      return random_in(-400, 300);
    default:
      return random_in(-140, 10);
  }
}

// Runs (left depth, right depth, width) whose running depth lands exactly
// on an edge of the drawable window at some column, where a bound of the
// window found one column off would show: at 65535 (shade 0, the last
// drawn before depth 1) coming from either side, and at -127 * 65536
// (shade 127) and just below it.
struct edge_run {
  int16_t left_depth, right_depth, width;
};
constexpr edge_run EDGE_RUNS[] = {
    {-5, 1, 5},     {-36, 38, 6},     {-15, 1, 3},      {-168, 170, 6},
    {-335, 1, 5},   {-150, 1, 5},     {29, 0, 262},     {11, 0, 276},
    {257, 0, 258},  {282, -9, 262},   {-143, -127, 3},  {-134, -127, 3},
    {-167, -7, 12}, {-116, -165, 98}, {-127, -138, 7},  {-127, -131, 284},
    {347, -285, 4}, {302, -127, 3},   {338, -262, 200}, {-138, 1, 3},
    {-126, 1, 3}};
constexpr int16_t EDGE_RUN_LEFTS[] = {0, -2, 40};

struct run {
  int16_t x1, depth1, x2, depth2, y;
};

// Rows near one another, so that runs of a batch meet earlier ones' shades.
run random_run(int16_t batch_row) {
  run r;
  r.x1 = run_column();
  switch (next_random() % 8) {
    case 0:
      r.x2 = r.x1;
      break;
    case 1:
      r.x2 = int16_t(r.x1 + (next_random() % 2 ? 1 : -1));
      break;
    default:
      r.x2 = run_column();
  }
  r.depth1 = run_depth();
  r.depth2 = next_random() % 8 == 0 ? r.depth1 : run_depth();
  switch (next_random() % 16) {
    case 0:
      r.y = one_of(EDGE_ROWS);
      break;
    case 1:
      r.y = random_word();
      break;
    default:
      r.y = int16_t(batch_row + next_random() % 4);
  }
  return r;
}

struct vertex {
  int16_t x, y, depth;
};

struct triangle {
  vertex v[3];
};

vertex random_vertex() {
  vertex v;
  uint32_t kind = next_random() % 64;
  if (kind == 0) {
    v = {random_word(), random_in(-2000, 2000), random_word()};
  } else if (kind < 4) {
    // Wide or tall, with large depth differences.
    v = {random_in(-20000, 20000), random_in(-3000, 3000),
         random_in(-3000, 3000)};
  } else if (kind < 8) {
    v = {one_of(EDGE_COLUMNS), one_of(EDGE_ROWS), one_of(EDGE_DEPTHS)};
    if (v.y < -5000 || v.y > 5000) v.y = random_in(-10, 210);
  } else {
    v = {random_in(-60, 380), random_in(-20, 220), random_in(-160, 80)};
  }
  return v;
}

// Columns and depths at and around the bounds within which the triangle
// walk leaves out the column clipping and the window test.
constexpr int16_t RASTER_COLUMNS[] = {0, 1, 2, 317, 318, 319};
constexpr int16_t WINDOW_DEPTHS[] = {-128, -127, -126, -2, -1, 0, 1, 2};
constexpr int16_t DRAWABLE_DEPTHS[] = {-127, -126, -125, -3, -2, -1};

// A vertex on the raster's columns, its depth near the window or (`inside`)
// in -127..-1.
vertex raster_vertex(bool inside) {
  vertex v;
  v.x = next_random() % 4 == 0 ? one_of(RASTER_COLUMNS) : random_in(0, 319);
  v.y = random_in(-8, 208);
  if (inside)
    v.depth =
        next_random() % 4 == 0 ? one_of(DRAWABLE_DEPTHS) : random_in(-127, -1);
  else
    v.depth =
        next_random() % 4 == 0 ? one_of(WINDOW_DEPTHS) : random_in(-140, 40);
  return v;
}

triangle random_triangle() {
  triangle t;
  switch (next_random() % 4) {
    case 0:
    case 1:
      for (vertex& v : t.v) v = random_vertex();
      break;
    case 2:
      for (vertex& v : t.v) v = raster_vertex(false);
      break;
    default:
      for (vertex& v : t.v) v = raster_vertex(true);
  }
  // Now and then vertices that share a row or a column.
  if (next_random() % 8 == 0) t.v[1].y = t.v[0].y;
  if (next_random() % 8 == 0) t.v[2].y = t.v[1].y;
  if (next_random() % 8 == 0) t.v[2].x = t.v[0].x;
  return t;
}

// The two pairs of blocks: the one under test and the reference's.
uint16_t colour_segments[2], depth_segments[2];

void use_pair(uint16_t pair) {
  asm volatile(
      "movw %0, %%gs\n\t"
      "movw %1, %%fs"
      :
      : "r"(colour_segments[pair]), "r"(depth_segments[pair])
      : "memory");
}

// The offset of the first double word in which two whole 64 KiB segments
// differ, or -1 when they are equal.
int32_t first_difference(uint16_t first, uint16_t second) {
  uint16_t left = 16384, offset = 0, other = 0;
  bool differ;
  asm volatile(
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "movw %w4, %%ds\n\t"
      "movw %w5, %%es\n\t"
      "repe cmpsl\n\t"
      "popw %%es\n\t"
      "popw %%ds"
      : "+c"(left), "+S"(offset), "+D"(other), "=@ccnz"(differ)
      : "r"(first), "r"(second)
      : "memory");
  return differ ? int32_t(offset) - 4 : -1;
}

// Compares both pairs; on a difference says where.
bool pairs_equal() {
  const char* names[2] = {"colour", "depth"};
  uint16_t tested[2] = {colour_segments[0], depth_segments[0]};
  uint16_t reference[2] = {colour_segments[1], depth_segments[1]};
  for (uint16_t b = 0; b < 2; ++b) {
    int32_t at = first_difference(tested[b], reference[b]);
    if (at >= 0) {
      console_write("# the ");
      console_write(names[b]);
      console_write(" blocks differ from offset ");
      write_number(at);
      console_write("\n");
      return false;
    }
  }
  return true;
}

// Stores `word` over a whole 64 KiB segment. (fill_words fills the blocks
// that the program allocated last, whatever GS and FS hold.)
void fill_segment(uint16_t segment, uint16_t word) {
  uint16_t count = BLOCK_WORDS, offset = 0;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w3, %%es\n\t"
      "rep stosw\n\t"
      "popw %%es"
      : "+c"(count), "+D"(offset)
      : "a"(word), "r"(segment)
      : "memory");
}

void start_batch(uint16_t batch) {
  for (uint16_t pair = 0; pair < 2; ++pair) {
    fill_segment(colour_segments[pair], uint16_t(0x5A5A + batch));
    fill_segment(
        depth_segments[pair],
        DEPTH_FILLS[batch % (sizeof DEPTH_FILLS / sizeof *DEPTH_FILLS)]);
  }
}

void write_values(const int16_t* values, uint16_t count) {
  console_write("#");
  for (uint16_t i = 0; i < count; ++i) {
    console_write(" ");
    write_number(values[i]);
  }
  console_write("\n");
}

bool check_runs() {
  run runs[RUNS_PER_BATCH];
  for (uint16_t batch = 0; batch < RUN_BATCHES; ++batch) {
    start_batch(batch);
    int16_t batch_row = random_in(-3, 199);
    for (run& r : runs) {
      r = random_run(batch_row);
      use_pair(0);
      draw_span_dos(r.x1, r.depth1, r.x2, r.depth2, r.y);
      use_pair(1);
      draw_span(r.x1, r.depth1, r.x2, r.depth2, r.y);
    }
    if (!pairs_equal()) {
      console_write("# runs (x1 depth1 x2 depth2 y) of the failing batch:\n");
      for (const run& r : runs) {
        const int16_t values[] = {r.x1, r.depth1, r.x2, r.depth2, r.y};
        write_values(values, 5);
      }
      return false;
    }
  }
  return true;
}

bool check_edge_runs() {
  start_batch(0);
  uint16_t row = 0;
  for (const edge_run& e : EDGE_RUNS) {
    for (int16_t left : EDGE_RUN_LEFTS) {
      const int16_t ats[] = {left, int16_t(SCREEN_WIDTH - 1 - e.width)};
      for (int16_t at : ats) {
        const int16_t right = int16_t(at + e.width);
        // Both orders of the ends, on rows of their own.
        for (uint16_t pair = 0; pair < 2; ++pair) {
          use_pair(pair);
          void (*const draw)(int16_t, int16_t, int16_t, int16_t, int16_t) =
              pair == 0 ? draw_span_dos : draw_span;
          draw(at, e.left_depth, right, e.right_depth, int16_t(row));
          draw(right, e.right_depth, at, e.left_depth, int16_t(row + 1));
        }
        row = uint16_t((row + 2) % SCREEN_HEIGHT);
      }
    }
  }
  return pairs_equal();
}

bool check_triangles() {
  triangle triangles[TRIANGLES_PER_BATCH];
  for (uint16_t batch = 0; batch < TRIANGLE_BATCHES; ++batch) {
    start_batch(batch);
    for (triangle& t : triangles) {
      t = random_triangle();
      const vertex* v = t.v;
      use_pair(0);
      draw_triangle(v[0].x, v[0].y, v[0].depth, v[1].x, v[1].y, v[1].depth,
                    v[2].x, v[2].y, v[2].depth);
      use_pair(1);
      draw_triangle_by<walk_triangle_rows<draw_span>>(
          v[0].x, v[0].y, v[0].depth, v[1].x, v[1].y, v[1].depth, v[2].x,
          v[2].y, v[2].depth);
    }
    if (!pairs_equal()) {
      console_write(
          "# triangles (x y depth, three times) of the failing "
          "batch:\n");
      for (const triangle& t : triangles) {
        const vertex* v = t.v;
        const int16_t values[] = {v[0].x, v[0].y, v[0].depth,
                                  v[1].x, v[1].y, v[1].depth,
                                  v[2].x, v[2].y, v[2].depth};
        write_values(values, 9);
      }
      return false;
    }
  }
  return true;
}

void report(const char* name, bool passed, uint32_t cases) {
  console_write(passed ? "ok - " : "FAIL - ");
  console_write(name);
  if (passed) {
    console_write(": ");
    write_number(int32_t(cases));
    console_write(" cases");
  }
  console_write("\n");
}

bool allocate_pair(uint16_t pair) {
  colour_block colour;
  depth_block depth;
  if (!allocate_block(colour)) return false;
  colour_segments[pair] = gs_segment();
  if (!allocate_block(depth)) return false;
  depth_segments[pair] = fs_segment();
  return true;
}

}  // namespace

extern "C" void dos_main() {
  if (!allocate_pair(0) || !allocate_pair(1)) {
    console_write("FAIL - four blocks are allocated\n");
    return;
  }
  report("runs drawn by draw_span_dos equal draw_span's", check_runs(),
         uint32_t(RUN_BATCHES) * RUNS_PER_BATCH);
  report("runs landing exactly on an edge of the window equal draw_span's",
         check_edge_runs(),
         sizeof EDGE_RUNS / sizeof *EDGE_RUNS * 2 *
             (sizeof EDGE_RUN_LEFTS / sizeof *EDGE_RUN_LEFTS) * 2);
  report("triangles drawn by draw_triangle equal the plain walk's",
         check_triangles(), uint32_t(TRIANGLE_BATCHES) * TRIANGLES_PER_BATCH);
}
