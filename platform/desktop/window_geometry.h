// Where the picture lies in the window and how window pixels and pointer
// positions map to the 320x200 raster: plain C++ that every desktop front
// end (the Linux window, the Windows window) and the web page share; no
// SDL, X11, Win32 or browser.
//
// One rule everywhere: a window pixel shows, and a pointer on it points at,
// the source pixel under the pixel's centre: of `size` window pixels across
// `source_size` source pixels, pixel p shows source pixel
// floor((p + 1/2) * source_size / size).
#pragma once

#include <array>
#include <cstdint>

#include "platform/virtual/picture.h"
#include "platform/virtual/screen.h"

struct pixel_rect {
  int x, y, width, height;
};

// Where the picture lies in a window: the largest 4:3 rectangle that fits,
// centred, as a VGA monitor shows 320x200 (a 320x240 picture of square
// pixels). The rest of the window is a black margin.
pixel_rect fit_picture(int window_width, int window_height);

// The picture as a VGA monitor shows it: 320x240 square pixels, 4:3.
constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 240;
// The window's picture when the screen has room: three times the picture.
constexpr int DEFAULT_SCALE = 3;

// How far a window manager's frame (title bar, borders) reaches beyond the
// window's own pixels on each side.
struct frame_extents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

// The size of the window's own pixels when it first opens: DEFAULT_SCALE
// times the picture, enlarged by the desktop's scale (`scale_percent`, 100
// for none), or, where that window and its frame would not fit the work
// area (`area_width` x `area_height`, the screen less task bars), the
// largest 4:3 size that does. Never less than 1x1.
struct window_size {
  int width, height;
};
window_size first_window_size(int area_width, int area_height,
                              const frame_extents& frame, int scale_percent);

// The source pixel under the centre of pixel p of `size` (p >= 0).
int source_under(int p, int size, int source_size);

// The first of `size` pixels whose source pixel is `source` or later
// (size for source_size): pixels [first_showing(s), first_showing(s + 1))
// show source pixel s.
int first_showing(int source, int size, int source_size);

// The mouse driver's position for the pointer at (x, y) of the window:
// horizontal 0..638 in steps of 2 (two units per pixel), vertical 0..199,
// from the source pixel under the pointer; clamped at the picture's edges.
struct driver_position {
  uint16_t x, y;
};
driver_position pointer_to_driver(const pixel_rect& picture, int x, int y);

// A run of columns [first, last] of one source row; empty when last < first.
struct column_span {
  int16_t first, last;
};
using row_spans = std::array<column_span, SHOWN_HEIGHT>;

// Every column of every row.
row_spans whole_raster();

// For each row of the 320x200 raster, the columns from the first to the
// last pixel in which `a` and `b` differ.
row_spans changed_spans(const uint8_t* a, const uint8_t* b);

// Nearest-neighbour scaling of the 320x200 indices to a picture of
// `width` x `height` true-colour pixels through `table`, by the rule above.
// Writes only the picture pixels that show the source pixels in `spans`,
// to `out`, which points at the picture's top left; gives the rectangle of
// the picture that was written (width 0 for none).
pixel_rect scale_picture(const uint8_t* indices, const colour_table& table,
                         int width, int height, const row_spans& spans,
                         uint32_t* out, int pitch_pixels);
