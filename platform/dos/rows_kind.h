// Which span entry the rows of one half of a triangle may take (ROWS_*,
// row_walk.h), from the floors that both edges take over all of its rows.
// Plain C++, so that the hosted tests check it too.
#pragma once

#include <stdint.h>

#include "display/raster.h"
#include "platform/dos/row_walk.h"
#include "raster/drawable_window.h"
#include "raster/edge.h"
#include "raster/fixed.h"
#include "raster/run.h"

// The farthest end depth of a half known drawable (ROWS_DRAWABLE). Its
// entry neither tests the window nor pushes a left end at PUSHED_DEPTH, so
// the depths stop short of the pushed one wherever the window lies: -1 while
// the window's far edge is at depth 0, and still -1 when it moves behind.
constexpr int16_t DRAWABLE_ROWS_FARTHEST_DEPTH =
    FARTHEST_DEPTH < PUSHED_DEPTH ? FARTHEST_DEPTH : PUSHED_DEPTH - 1;
static_assert(DRAWABLE_ROWS_FARTHEST_DEPTH < PUSHED_DEPTH ||
                  NEAREST_DEPTH > PUSHED_DEPTH,
              "the drawable rows' depths must leave the pushed depth out");
// span_fill.S pushes a left end by testing it for zero.
static_assert(PUSHED_DEPTH == 0, "span_push_left tests for depth 0");

// Internal linkage, so that ZCUBE.COM's walk (triangle_rows.cpp), its one
// includer there, has it inlined.
namespace {

// Whether the floors of an edge's value stay within low..high over `rows`
// rows. The value moves by its step each row; unless the 32-bit arithmetic
// wraps on the way, which is checked, every value lies between the first
// and the last.
bool floors_within(int32_t value, int32_t step, int32_t rows, int16_t low,
                   int16_t high) {
  int32_t moved, last;
  if (__builtin_mul_overflow(rows - 1, step, &moved) ||
      __builtin_add_overflow(value, moved, &last))
    return false;
  const int16_t first_floor = fixed_floor(value);
  const int16_t last_floor = fixed_floor(last);
  return first_floor >= low && first_floor <= high && last_floor >= low &&
         last_floor <= high;
}

bool both_within(const edge& long_edge, const edge& short_edge, bool columns,
                 int32_t rows, int16_t low, int16_t high) {
  return columns
             ? floors_within(long_edge.x, long_edge.x_step, rows, low, high) &&
                   floors_within(short_edge.x, short_edge.x_step, rows, low,
                                 high)
             : floors_within(long_edge.depth, long_edge.depth_step, rows, low,
                             high) &&
                   floors_within(short_edge.depth, short_edge.depth_step, rows,
                                 low, high);
}

constexpr int16_t LAST_COLUMN = SCREEN_WIDTH - 1;

// The kind of rows top..bottom - 1 of the half whose edges start as given.
rows_kind kind_of_rows(const edge& long_edge, const edge& short_edge,
                       int16_t top, int16_t bottom) {
  const int32_t rows = int32_t(bottom) - top;
  if (rows <= 0 ||
      !both_within(long_edge, short_edge, true, rows, 0, LAST_COLUMN))
    return ROWS_ANYWHERE;
  // A run's depths lie between its ends' (the step falls short of the
  // slope toward the left end), so ends both in a range keep every column
  // in it.
  if (both_within(long_edge, short_edge, false, rows, NEAREST_DEPTH,
                  DRAWABLE_ROWS_FARTHEST_DEPTH))
    return ROWS_DRAWABLE;
  if (both_within(long_edge, short_edge, false, rows, FARTHEST_DEPTH + 1,
                  INT16_MAX))
    return ROWS_BEHIND;
  return ROWS_ON_RASTER;
}

}  // namespace
