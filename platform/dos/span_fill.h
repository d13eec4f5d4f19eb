// ZCUBE.COM's hand-written span filler (span_fill.S), which its row walk
// (row_walk.h) draws every run with.
#pragma once

#include <stdint.h>

extern "C" {

// One run, exactly as draw_span draws it: for the tests.
void draw_span_dos(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
                   int16_t y);

// draw_span, for the runs that the filler hands on (wide_span.cpp).
void draw_wide_span(int16_t x1, int16_t depth1, int16_t x2, int16_t depth2,
                    int16_t y);
}
