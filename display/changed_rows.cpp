#include "display/changed_rows.h"

#include "display/buffers.h"

void no_rows(row_extents& rows) {
  for (uint16_t row = 0; row < SCREEN_HEIGHT; ++row) {
    rows.first[row] = NO_FIRST_DWORD;
    rows.end[row] = 0;
  }
  rows.top = rows.bottom = 0;
}

void whole_rows(row_extents& rows) {
  for (uint16_t row = 0; row < SCREEN_HEIGHT; ++row) {
    rows.first[row] = 0;
    rows.end[row] = ROW_DWORDS;
  }
  rows.top = 0;
  rows.bottom = SCREEN_HEIGHT;
}

void join_rows(row_extents& joined, const row_extents& a,
               const row_extents& b) {
  // The rows outside either's range say none, so both are read as they
  // stand over the rows of both ranges.
  joined.top = a.top < b.top ? a.top : b.top;
  joined.bottom = a.bottom > b.bottom ? a.bottom : b.bottom;
  for (uint16_t row = joined.top; row < joined.bottom; ++row) {
    joined.first[row] =
        a.first[row] < b.first[row] ? a.first[row] : b.first[row];
    joined.end[row] = a.end[row] > b.end[row] ? a.end[row] : b.end[row];
  }
}

static void copy_and_clear(uint8_t colour, const row_extents& drawn,
                           const row_extents& changed) {
  copy_rows_to_display(video_memory, back_buffer, changed);
  fill_rows(back_buffer, uint16_t(colour * 0x0101), drawn);
}

void copy_changed_rows(uint8_t colour, const row_extents& drawn,
                       const row_extents& shown) {
  row_extents changed;
  join_rows(changed, drawn, shown);
  copy_and_clear(colour, drawn, changed);
}

void present_changed_rows(uint8_t colour, const row_extents& drawn,
                          const row_extents& shown) {
  // Joined before the wait, so that the copy begins with the retrace.
  row_extents changed;
  join_rows(changed, drawn, shown);
  wait_for_retrace_start();
  copy_and_clear(colour, drawn, changed);
}
