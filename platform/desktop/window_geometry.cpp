/*
 * Maps between the window's pixels and the raster, and draws the raster scaled. source_under and
 * its inverse first_showing hold the mapping rule in integers; the pointer and the scaler both go
 * through them, so a click lands on the pixel that is seen. changed_spans finds the columns that
 * differ in each row, and scale_picture turns such spans into picture pixels.
 */
#include "platform/desktop/window_geometry.h"

#include <algorithm>
#include <cstring>
#include <vector>

pixel_rect fit_picture(int window_width, int window_height) {
  pixel_rect area;
  // Compares width / height with 4 / 3 without dividing. A 1000x600 window gives 3000 >= 2400, so
  // the height limits: the picture is 800x600 with x = 100.
  if (int64_t(window_width) * 3 >= int64_t(window_height) * 4) {
    area.height = window_height;
    area.width = int(int64_t(window_height) * 4 / 3);
  } else {
    area.width = window_width;
    area.height = int(int64_t(window_width) * 3 / 4);
  }
  area.x = (window_width - area.width) / 2;
  area.y = (window_height - area.height) / 2;
  return area;
}

window_size first_window_size(int area_width, int area_height,
                              const frame_extents& frame, int scale_percent) {
  int64_t scale = std::max(scale_percent, 1);
  int width = int(PICTURE_WIDTH * DEFAULT_SCALE * scale / 100);
  int height = int(PICTURE_HEIGHT * DEFAULT_SCALE * scale / 100);
  int room_width = area_width - frame.left - frame.right;
  int room_height = area_height - frame.top - frame.bottom;
  if (room_width >= width && room_height >= height) return {width, height};
  pixel_rect fit =
      fit_picture(std::max(room_width, 1), std::max(room_height, 1));
  // A room of 1x1 fits as 1x0, so the result is raised to 1 again.
  return {std::max(fit.width, 1), std::max(fit.height, 1)};
}

int source_under(int p, int size, int source_size) {
  return int((2 * int64_t(p) + 1) * source_size / (2 * int64_t(size)));
}

// Rounds up where source_under rounds down: for source 1 of 320 over 960 pixels, 2239 / 640 gives
// 3, and pixel 3 is the first to show it.
int first_showing(int source, int size, int source_size) {
  // The least p with (2p + 1) * source_size >= 2 * source * size.
  return int((2 * int64_t(source) * size + source_size - 1) /
             (2 * int64_t(source_size)));
}

driver_position pointer_to_driver(const pixel_rect& picture, int x, int y) {
  int column = 0, row = 0;
  // A pointer left of the picture keeps column 0, so source_under never gets a negative p; one
  // beyond the right edge is clamped below.
  if (picture.width > 0 && x > picture.x) {
    column = source_under(x - picture.x, picture.width, SHOWN_WIDTH);
  }
  if (picture.height > 0 && y > picture.y) {
    row = source_under(y - picture.y, picture.height, SHOWN_HEIGHT);
  }
  column = std::clamp(column, 0, SHOWN_WIDTH - 1);
  row = std::clamp(row, 0, SHOWN_HEIGHT - 1);
  return {uint16_t(column * 2), uint16_t(row)};
}

row_spans whole_raster() {
  row_spans spans;
  spans.fill({0, SHOWN_WIDTH - 1});
  return spans;
}

row_spans changed_spans(const uint8_t* a, const uint8_t* b) {
  row_spans spans;
  for (int y = 0; y < SHOWN_HEIGHT; ++y) {
    const uint8_t* row_a = a + y * SHOWN_WIDTH;
    const uint8_t* row_b = b + y * SHOWN_WIDTH;
    spans[size_t(y)] = {0, -1};
    // Equal rows must leave here, since the two scans below stop only at a difference.
    if (std::memcmp(row_a, row_b, SHOWN_WIDTH) == 0) continue;
    int first = 0;
    while (row_a[first] == row_b[first]) ++first;
    int last = SHOWN_WIDTH - 1;
    while (row_a[last] == row_b[last]) --last;
    spans[size_t(y)] = {int16_t(first), int16_t(last)};
  }
  return spans;
}

pixel_rect scale_picture(const uint8_t* indices, const colour_table& table,
                         int width, int height, const row_spans& spans,
                         uint32_t* out, int pitch_pixels) {
  // Kept between calls and rebuilt only when the width changes; being static, it and scaled_row
  // are shared by all callers.
  static std::vector<int> source_columns;
  if (int(source_columns.size()) != width) {
    source_columns.resize(size_t(width));
    for (int c = 0; c < width; ++c) {
      source_columns[size_t(c)] = source_under(c, width, SHOWN_WIDTH);
    }
  }
  // One source row at a time, scaled once here and put into every picture
  // row that shows it.
  static std::vector<uint32_t> scaled_row;
  scaled_row.resize(size_t(width));
  int left = width, right = 0, top = height, bottom = 0;
  int made_source = -1;
  for (int r = 0; r < height; ++r) {
    int source = source_under(r, height, SHOWN_HEIGHT);
    const column_span& span = spans[size_t(source)];
    if (span.last < span.first) continue;
    int x0 = first_showing(span.first, width, SHOWN_WIDTH);
    int x1 = first_showing(span.last + 1, width, SHOWN_WIDTH);
    // source never decreases as r grows, so rows showing the same source row are consecutive and
    // one remembered number is enough.
    if (source != made_source) {
      const uint8_t* from = indices + source * SHOWN_WIDTH;
      for (int c = x0; c < x1; ++c) {
        scaled_row[size_t(c)] = table[from[source_columns[size_t(c)]]];
      }
      made_source = source;
    }
    std::memcpy(out + int64_t(r) * pitch_pixels + x0, scaled_row.data() + x0,
                size_t(x1 - x0) * sizeof(uint32_t));
    left = std::min(left, x0);
    right = std::max(right, x1);
    top = std::min(top, r);
    bottom = r + 1;
  }
  // Also reached when spans cover no pixel: at width 160, source column 0 alone gives x0 = x1 = 0.
  if (right <= left) return {0, 0, 0, 0};
  return {left, top, right - left, bottom - top};
}
