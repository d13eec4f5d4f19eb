// A side of a triangle as the scan converter walks it down.
#pragma once

#include <stdint.h>

// Column and depth in 16.16 fixed point, and their steps per row.
struct edge {
  int32_t x, depth;
  int32_t x_step, depth_step;
};
