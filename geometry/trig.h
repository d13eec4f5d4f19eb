// Fixed-point cosine and sine: 256 angle steps per turn, values scaled by
// 256 and truncated toward zero.
#pragma once

#include <stdint.h>

constexpr uint16_t ANGLE_STEPS = 256;

void build_trig_tables(int16_t cos_table[ANGLE_STEPS],
                       int16_t sin_table[ANGLE_STEPS]);
