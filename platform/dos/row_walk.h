// ZCUBE.COM's hand-written row walk (row_walk.S): the rows of one half of a
// triangle, each handed to the span filler (span_fill.S) through the entry
// that the half's kind allows. Included by row_walk.S as well, so that the
// layout both sides rely on is written once and checked here.
#pragma once

// Where the walk finds the fields of an edge: four double words.
#define EDGE_X 0
#define EDGE_DEPTH 4
#define EDGE_X_STEP 8
#define EDGE_DEPTH_STEP 12
#define EDGE_BYTES 16

// What the rows of one half of a triangle are known to need, from the
// floors that both edges take over all of its rows, numbered as the walk's
// table of span entries is (row_walk.S checks its length). Each kind is drawn
// with the same pixels as the plain walk; the later ones skip tests that
// cannot fail.
//
// Any columns and depths.
#define ROWS_ANYWHERE 0
// Every column in 0..319.
#define ROWS_ON_RASTER 1
// Every column in 0..319 and every depth in NEAREST_DEPTH..
// DRAWABLE_ROWS_FARTHEST_DEPTH (rows_kind.h): the whole run drawable.
#define ROWS_DRAWABLE 2
// Every column in 0..319 and every depth behind the window: nothing to draw.
#define ROWS_BEHIND 3
#define ROWS_KINDS 4

#ifndef __ASSEMBLER__

#include <stddef.h>
#include <stdint.h>

#include "raster/edge.h"

static_assert(offsetof(edge, x) == EDGE_X);
static_assert(offsetof(edge, depth) == EDGE_DEPTH);
static_assert(offsetof(edge, x_step) == EDGE_X_STEP);
static_assert(offsetof(edge, depth_step) == EDGE_DEPTH_STEP);
static_assert(sizeof(edge) == EDGE_BYTES);

// One of ROWS_ANYWHERE .. ROWS_BEHIND.
using rows_kind = int16_t;

extern "C" {

// Draws rows top..bottom - 1 exactly as walk_half<draw_span> does, and moves
// both edges on by those rows.
void walk_rows_dos(edge& long_edge, edge& short_edge, int16_t top,
                   int16_t bottom, rows_kind kind);
}

#endif
