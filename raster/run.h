// A run's set-up, shared by the span filler and the fast paths that draw
// whole runs at a time.
#pragma once

#include <stdint.h>

#include "display/raster.h"
#include "raster/drawable_window.h"
#include "raster/fixed.h"

// A left end exactly at this depth, on the depth-0 plane, is pushed behind
// it to PUSHED_DEPTH + 1, which changes both the start and the slope of the
// run. ZCUBE.COM's rows known to be drawable skip the push, so their depths
// must leave this one out (platform/dos/rows_kind.h).
constexpr int16_t PUSHED_DEPTH = 0;

// The part of a run that lies on the raster: its first pixel's offset, its
// number of columns, and the running depth at its first column, counted
// from SHADE_OF_DEPTH_0 (shade_depth: its negated floor is the shade), with
// the step per column.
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
  if (left_depth == PUSHED_DEPTH) left_depth = PUSHED_DEPTH + 1;

  run.depth = int_to_fixed(shade_depth(left_depth));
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
