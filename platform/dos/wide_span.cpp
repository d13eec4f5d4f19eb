// The runs of 32768 columns or more, which the span filler (span_fill.S)
// leaves to the plain one: its 16-bit width would wrap.
#include "platform/dos/span_fill.h"
#include "raster/span.h"

void draw_wide_span(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
                    int16_t y) {
  draw_span(x1, depth1, x2, depth2, y);
}
