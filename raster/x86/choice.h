// Which of the x86 paths draws triangles' rows: 32 columns at a time with
// AVX2 where the processor has it, else 16 with SSE2.
#pragma once

#include <stdint.h>

// Makes triangles draw their rows `columns` (16 or 32) columns at a time, so
// that each way can be checked on one machine. False, changing nothing, for
// any other width or for 32 on a processor without AVX2.
bool set_span_group_width(int16_t columns);
