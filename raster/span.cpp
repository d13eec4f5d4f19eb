#include "raster/span.h"

#include "display/buffers.h"
#include "raster/drawable_window.h"
#include "raster/fixed.h"
#include "raster/run.h"

void draw_span(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
               int16_t y) {
  raster_run run;
  if (!set_up_run<fixed_step>(x1, depth1, x2, depth2, y, run)) return;
  uint32_t offset = run.offset;
  int32_t depth = run.depth;
  // Per pixel: one addition, the window test, one read and two writes. The
  // running depth is counted from SHADE_OF_DEPTH_0, so its negated floor is
  // the shade.
  for (uint32_t end = offset + uint32_t(run.count); offset != end; ++offset) {
    int16_t shade = int16_t(-fixed_floor(depth));
    // The window test also keeps the narrowing below lossless: depth -5.5 floors to -6, giving
    // shade 6.
    if (in_drawable_window(shade) && depth_buffer[offset] <= shade) {
      depth_buffer[offset] = int8_t(shade);
      back_buffer[offset] = uint8_t(shade);
    }
    depth = fixed_add(depth, run.step);
  }
}
