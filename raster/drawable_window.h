// The shade rule: which shade a pixel's depth gives, and which pixels may be
// drawn at all, before the depth test. Every path that draws pixels takes its
// numbers from here.
//
// A pixel's shade is SHADE_OF_DEPTH_0 minus the floor of its running depth
// (shade_of_floor), and the pixel is drawn only when its shade lies in
// FARTHEST_SHADE..NEAREST_SHADE: when the floor lies in
// NEAREST_DEPTH..FARTHEST_DEPTH. The shades are those of the signed byte that
// depth_buffer holds, 0..127, and of the palette's ramp; SHADE_OF_DEPTH_0 is
// the one number to change for brighter or darker faces, and moves the
// window's depths with it.
//
// A run carries its running depth counted from SHADE_OF_DEPTH_0
// (shade_depth, made once in set_up_run, raster/run.h), so that every filler
// takes a pixel's shade as the negated floor of what it carries and its
// window as the signed byte's non-negative values. The places that restate
// the rule, each taking its numbers from here or, where it cannot follow
// them, failing to build:
// - raster/run.h, set_up_run: the running depth, counted from
//   SHADE_OF_DEPTH_0 (raster/span.cpp and raster/x86/span_16.cpp fill from
//   it);
// - raster/x86/rows_32.cpp, set_up_eight: the same per lane, and the rows
//   dropped whole outside NEAREST_DEPTH..FARTHEST_DEPTH; raster/x86/span_16.cpp
//   and groups_32.h turn the carried depth into shades by saturating to a
//   signed byte (static_assert on FARTHEST_SHADE and NEAREST_SHADE);
// - platform/dos/span_fill.S: the end depths' window tests and the running
//   depth, with the numbers below read by the assembler (and checked there
//   with .error);
// - platform/dos/rows_kind.h: which halves are known drawable or behind
//   (DRAWABLE_ROWS_FARTHEST_DEPTH).
//
// The worked cases of tests/core (span_test.cpp, triangle_test.cpp) and its
// restated rules (raster_rules.cpp) are written from these constants too.
//
// The push of a left end at depth 0 (PUSHED_DEPTH, raster/run.h) is a rule
// of the depth-0 plane, not of the window: it stays at depth 0 when the
// window moves.
#pragma once

// Read by ZCUBE.COM's assembler as well, which knows no constexpr.
#define ZCUBE_SHADE_OF_DEPTH_0 0
#define ZCUBE_FARTHEST_SHADE 0
#define ZCUBE_NEAREST_SHADE 127

#ifndef __ASSEMBLER__

#include <stdint.h>

constexpr int16_t SHADE_OF_DEPTH_0 = ZCUBE_SHADE_OF_DEPTH_0;
constexpr int16_t FARTHEST_SHADE = ZCUBE_FARTHEST_SHADE;
constexpr int16_t NEAREST_SHADE = ZCUBE_NEAREST_SHADE;
constexpr int16_t NEAREST_DEPTH = SHADE_OF_DEPTH_0 - NEAREST_SHADE;
constexpr int16_t FARTHEST_DEPTH = SHADE_OF_DEPTH_0 - FARTHEST_SHADE;

// The shade of a pixel whose running depth has this floor.
constexpr int16_t shade_of_floor(int16_t floor) {
  return int16_t(SHADE_OF_DEPTH_0 - floor);
}

// A depth counted from SHADE_OF_DEPTH_0, as runs carry it: its negated floor
// is the shade. Wraps at 16 bits as the depths of a run do.
constexpr int16_t shade_depth(int16_t depth) {
  return int16_t(depth - SHADE_OF_DEPTH_0);
}

constexpr bool in_drawable_window(int16_t shade) {
  return shade >= FARTHEST_SHADE && shade <= NEAREST_SHADE;
}

#endif
