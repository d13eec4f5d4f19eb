/*
 * Ranks the triangles by summed corner depth, reading the screen_depth values that
 * transform_vertices must have written for this frame.
 */
#include "driver/face_order.h"

#include "geometry/transform.h"

void nearest_first(uint8_t order[CUBE_TRIANGLES]) {
  int32_t sums[CUBE_TRIANGLES];
  // Insertion sort, stable: twelve entries.
  for (uint16_t row = 0; row < CUBE_TRIANGLES; ++row) {
    const uint8_t* corners = FACE_TRIANGLES[row];
    int32_t sum = int32_t(screen_depth[corners[0]]) + screen_depth[corners[1]] +
                  screen_depth[corners[2]];
    uint16_t place = row;
    // Strictly greater, so equal sums stay in table order; sums and order shift together.
    while (place > 0 && sums[place - 1] > sum) {
      sums[place] = sums[place - 1];
      order[place] = order[place - 1];
      --place;
    }
    sums[place] = sum;
    order[place] = uint8_t(row);
  }
}
