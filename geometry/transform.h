// Rotation and perspective projection of the cube's corners.
#pragma once

#include <stdint.h>

#include "geometry/cube.h"
#include "geometry/trig.h"

// The projected corners of the current frame: column, row and depth.
extern int16_t screen_x[CUBE_CORNERS];
extern int16_t screen_y[CUBE_CORNERS];
extern int16_t screen_depth[CUBE_CORNERS];

struct view_state {
  uint8_t yaw;
  uint8_t pitch;
  uint8_t roll;
  int16_t x_offset;
  int16_t y_offset;
  int16_t z_offset;
};

void transform_vertices(const view_state& view,
                        const int16_t model_x[CUBE_CORNERS],
                        const int16_t model_y[CUBE_CORNERS],
                        const int16_t model_z[CUBE_CORNERS],
                        const int16_t cos_table[ANGLE_STEPS],
                        const int16_t sin_table[ANGLE_STEPS]);
