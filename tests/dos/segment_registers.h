// The segments in FS and GS, which hold the depth and the colour block
// while the program draws.
#pragma once

#include <stdint.h>

inline uint16_t gs_segment() {
  uint16_t segment;
  asm volatile("movw %%gs, %0" : "=r"(segment));
  return segment;
}

inline uint16_t fs_segment() {
  uint16_t segment;
  asm volatile("movw %%fs, %0" : "=r"(segment));
  return segment;
}
