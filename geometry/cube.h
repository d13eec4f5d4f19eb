// The cube: eight corners of a cube with edges of 100 units, and the
// twelve triangles (two per face) it is drawn as.
#pragma once

#include <stdint.h>

constexpr uint16_t CUBE_CORNERS = 8;
constexpr uint16_t CUBE_TRIANGLES = 12;
constexpr uint16_t TRIANGLE_EDGES = 18;

// Corner numbers of each triangle, in drawing order.
extern const uint8_t FACE_TRIANGLES[CUBE_TRIANGLES][3];

// Corner numbers of the ends of every side of the triangles, each once: the
// cube's twelve edges and the six diagonals that split its faces.
extern const uint8_t EDGE_CORNERS[TRIANGLE_EDGES][2];

void set_up_cube_model(int16_t model_x[CUBE_CORNERS],
                       int16_t model_y[CUBE_CORNERS],
                       int16_t model_z[CUBE_CORNERS]);
