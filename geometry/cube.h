// The cube: eight corners of a cube with edges of 100 units, and the
// twelve triangles (two per face) it is drawn as.
#pragma once

#include <stdint.h>

constexpr uint16_t CUBE_CORNERS = 8;
constexpr uint16_t CUBE_TRIANGLES = 12;

// Corner numbers of each triangle, in drawing order.
extern const uint8_t FACE_TRIANGLES[CUBE_TRIANGLES][3];

void set_up_cube_model(int16_t model_x[CUBE_CORNERS],
                       int16_t model_y[CUBE_CORNERS],
                       int16_t model_z[CUBE_CORNERS]);
