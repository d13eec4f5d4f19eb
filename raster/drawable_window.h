// The drawable window: which pixels may be drawn at all, before the depth
// test. A pixel's shade is the negated floor of its running depth, and the
// pixel is drawn only when its shade lies in FARTHEST_SHADE..NEAREST_SHADE,
// that is when the floor lies in NEAREST_DEPTH..FARTHEST_DEPTH and the depth
// d in -127 <= d < 1. Everything at depth 1 or more lies behind the depth-0
// plane. Every path that draws pixels (draw_span, raster/x86/, ZCUBE.COM's
// span_fill.S) tests this window, each in its own way.
#pragma once

#include <stdint.h>

constexpr int16_t FARTHEST_SHADE = 0;
constexpr int16_t NEAREST_SHADE = 127;
constexpr int16_t NEAREST_DEPTH = -NEAREST_SHADE;
constexpr int16_t FARTHEST_DEPTH = -FARTHEST_SHADE;

inline bool in_drawable_window(int16_t shade) {
  return shade >= FARTHEST_SHADE && shade <= NEAREST_SHADE;
}
