#include "geometry/transform.h"

int16_t screen_x[CUBE_CORNERS];
int16_t screen_y[CUBE_CORNERS];
int16_t screen_depth[CUBE_CORNERS];

// 16-bit arithmetic: products keep their low 16 bits, sums wrap, and the
// shift by 8 is arithmetic (it rounds toward minus infinity).
static int16_t mul(int16_t a, int16_t b) { return int16_t(a * b); }
static int16_t add(int16_t a, int16_t b) { return int16_t(a + b); }
static int16_t sub(int16_t a, int16_t b) { return int16_t(a - b); }
static int16_t fixed_to_int(int16_t n) { return int16_t(n >> 8); }

// (n << 8) as a 16-bit value, divided with truncation toward zero.
static int16_t project(int16_t n, int16_t divisor, int16_t centre) {
  int16_t scaled = int16_t(n * 256);
  return int16_t(scaled / divisor + centre);
}

void transform_vertices(const view_state& view,
                        const int16_t model_x[CUBE_CORNERS],
                        const int16_t model_y[CUBE_CORNERS],
                        const int16_t model_z[CUBE_CORNERS],
                        const int16_t cos_table[ANGLE_STEPS],
                        const int16_t sin_table[ANGLE_STEPS]) {
  int16_t cy = cos_table[view.yaw], sy = sin_table[view.yaw];
  int16_t cp = cos_table[view.pitch], sp = sin_table[view.pitch];
  int16_t cr = cos_table[view.roll], sr = sin_table[view.roll];

  for (uint16_t i = 0; i < CUBE_CORNERS; ++i) {
    int16_t x = model_x[i], y = model_y[i], z = model_z[i];
    int16_t x1 = fixed_to_int(add(mul(cy, x), mul(sy, z)));
    int16_t z1 = fixed_to_int(sub(mul(cy, z), mul(sy, x)));
    int16_t y2 = fixed_to_int(sub(mul(cp, y), mul(sp, z1)));
    int16_t z2 = fixed_to_int(add(mul(sp, y), mul(cp, z1)));
    int16_t x3 = fixed_to_int(sub(mul(cr, x1), mul(sr, y2)));
    int16_t y3 = fixed_to_int(add(mul(sr, x1), mul(cr, y2)));

    int16_t depth = add(z2, view.z_offset);
    int16_t divisor = add(depth, 256);
    // The cube never brings a corner onto the eye plane; should one get
    // there, it is left at the centre of the screen.
    int16_t column = 160, row = 100;
    if (divisor != 0) {
      column = project(add(x3, view.x_offset), divisor, 160);
      row = project(int16_t(-add(y3, view.y_offset)), divisor, 100);
    }
    screen_x[i] = column;
    screen_y[i] = row;
    screen_depth[i] = depth;
  }
}
