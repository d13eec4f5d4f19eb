#include "raster/span.h"

#include "display/buffers.h"
#include "display/raster.h"
#include "raster/fixed.h"

constexpr int16_t NEAREST_SHADE = 127;

void draw_span(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
               int16_t y) {
  if (x1 > x2) {
    int16_t x = x1, depth = depth1;
    x1 = x2, depth1 = depth2;
    x2 = x, depth2 = depth;
  }
  if (x1 == x2) return;
  // A left end exactly on the depth-0 plane is pushed behind it; this
  // changes both the start and the slope of the run.
  if (depth1 == 0) depth1 = 1;

  int32_t depth = int_to_fixed(depth1);
  int32_t step = fixed_step(int16_t(depth2 - depth1), int16_t(x2 - x1));

  // Off-raster pixels are discarded rather than written at their wrapped
  // offset, which for row 205 would land on row 0. The row is checked once
  // and the columns narrowed, keeping the depth where the run enters.
  if (y < 0 || y >= SCREEN_HEIGHT) return;
  int32_t first = x1, last = x2;
  if (first < 0) {
    depth = int32_t(uint32_t(depth) + uint32_t(-first) * uint32_t(step));
    first = 0;
  }
  if (last > SCREEN_WIDTH - 1) last = SCREEN_WIDTH - 1;

  uint16_t offset = uint16_t(y * SCREEN_WIDTH + first);
  // Per pixel: one addition, a window test, one read and two writes.
  for (int32_t x = first; x <= last; ++x, ++offset) {
    int16_t shade = int16_t(-fixed_floor(depth));
    if (shade >= 0 && shade <= NEAREST_SHADE && depth_buffer[offset] <= shade) {
      depth_buffer[offset] = int8_t(shade);
      back_buffer[offset] = uint8_t(shade);
    }
    depth = fixed_add(depth, step);
  }
}
