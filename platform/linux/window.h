// The SDL2 window that shows the emulated VGA screen while it is in mode
// 13h, and the mouse driver's view of the pointer over it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/virtual/screen.h"

struct pixel_rect {
  int x, y, width, height;
};

// Where the picture lies in a window: the largest 4:3 rectangle that fits,
// centred, as a VGA monitor shows 320x200 (a 320x240 picture of square
// pixels). The rest of the window is a black margin.
pixel_rect fit_picture(int window_width, int window_height);

// The mouse driver's position for the pointer at (x, y) of the window:
// horizontal 0..638 in steps of 2 (two units per pixel), vertical 0..199,
// from the pixel under the pointer; clamped at the picture's edges.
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
// `width` x `height` true-colour pixels through `table`: picture column c
// shows source column floor(c * 320 / width), picture row r source row
// floor(r * 200 / height). Writes only the picture pixels that show the
// source pixels in `spans`, to `out`, which points at the picture's top
// left; gives the rectangle of the picture that was written (width 0 for
// none).
pixel_rect scale_picture(const uint8_t* indices,
                         const std::array<uint32_t, 256>& table, int width,
                         int height, const row_spans& spans, uint32_t* out,
                         int pitch_pixels);

// Initialises SDL's video, which tells whether a window can be opened at
// all. On failure `reason` says why.
bool start_video(std::string& reason);
void stop_video();

// The window appears with mode 13h and goes with text mode. While it is
// open, every refresh of the emulated screen is shown in it; only what
// changed since the last refresh is redrawn and sent to the display.
bool open_window(std::string& reason);
void close_window();
void show_picture(const shown_frame& frame);

// Handles the window's events (Alt+Enter, resizing, the close button) and
// gives the mouse as its driver would report it. A button pressed and let
// go since the last call counts as pressed. `closed` is set once the
// window's close button has been used.
struct window_input {
  driver_position position;
  uint16_t buttons;  // bit 0 left, bit 1 right, bit 2 middle
  bool closed;
};
window_input poll_window();

// Whether the X server may scale the picture when the window is an X11 one
// (the default); without, the program scales it itself. For measuring.
void allow_server_scaling(bool allowed);

// Refreshes that changed the window since it opened.
int64_t presented_frames();
