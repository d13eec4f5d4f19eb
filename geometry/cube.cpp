/*
 * Keeps the cube's fixed shape as corner numbers into one coordinate table, which is copied into
 * the separate x, y and z arrays that transform_vertices reads.
 */
#include "geometry/cube.h"

const uint8_t FACE_TRIANGLES[CUBE_TRIANGLES][3] = {
    {3, 0, 5}, {3, 4, 5},  // z = +50
    {6, 1, 2}, {6, 7, 2},  // z = -50
    {6, 5, 7}, {4, 5, 7},  // x = -50
    {1, 0, 2}, {0, 3, 2},  // x = +50
    {4, 2, 3}, {4, 7, 2},  // y = -50
    {1, 0, 5}, {1, 6, 5},  // y = +50
};

const uint8_t EDGE_CORNERS[TRIANGLE_EDGES][2] = {
    {0, 1}, {0, 2}, {0, 3}, {0, 5}, {1, 2}, {1, 5}, {1, 6}, {2, 3}, {2, 4},
    {2, 6}, {2, 7}, {3, 4}, {3, 5}, {4, 5}, {4, 7}, {5, 6}, {5, 7}, {6, 7},
};

// A row's position is its corner number, so reordering rows means renumbering both tables above:
// triangle {3, 0, 5} joins three corners with z = 50.
static const int16_t CORNERS[CUBE_CORNERS][3] = {
    {50, 50, 50},   {50, 50, -50}, {50, -50, -50}, {50, -50, 50},
    {-50, -50, 50}, {-50, 50, 50}, {-50, 50, -50}, {-50, -50, -50},
};

void set_up_cube_model(int16_t model_x[CUBE_CORNERS],
                       int16_t model_y[CUBE_CORNERS],
                       int16_t model_z[CUBE_CORNERS]) {
  for (uint16_t i = 0; i < CUBE_CORNERS; ++i) {
    model_x[i] = CORNERS[i][0];
    model_y[i] = CORNERS[i][1];
    model_z[i] = CORNERS[i][2];
  }
}
