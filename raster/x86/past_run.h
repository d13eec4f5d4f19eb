// Masks of the columns of a group of 16 or 32 that lie past a run's end.
#pragma once

#include <stdint.h>

// Read at 32 - n: n bytes of zeros, then all ones (past the run's end).
alignas(64) inline constexpr int8_t PAST_RUN[64] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
