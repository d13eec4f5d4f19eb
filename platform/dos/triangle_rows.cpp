// ZCUBE.COM's draw_triangle_rows: both halves walked by hand (row_walk.S),
// each through the span entries that what is known of its rows allows
// (rows_kind.h).
#include "raster/triangle_rows.h"

#include "platform/dos/row_walk.h"
#include "platform/dos/rows_kind.h"

namespace {

void draw_half(edge& long_edge, edge& short_edge, int16_t top, int16_t bottom) {
  walk_rows_dos(long_edge, short_edge, top, bottom,
                kind_of_rows(long_edge, short_edge, top, bottom));
}

}  // namespace

void draw_triangle_rows(const triangle_rows& rows) {
  walk_halves(rows, draw_half);
}
