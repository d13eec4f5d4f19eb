// Everything the program asks of the machine it runs on.
//
// The core (driver/, geometry/, raster/, display/) reaches the PC only
// through these calls. Each platform under platform/ answers them: the
// emulated PC, and the real DOS machine. Keep this header free of the C++
// library: the DOS build compiles the core freestanding for a 16-bit target.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "display/raster.h"

// The two raster blocks. On DOS each block is a whole 64 KiB segment held
// in a segment register of its own, GS for colour and FS for depth, so a
// block is named by its register alone: block[offset] is the byte at that
// offset of the segment, with no pointer to load (the span loop would
// otherwise reload it for every pixel). Hosted builds use ordinary
// pointers. The colour block holds unsigned colour indices, the depth
// block signed shades.
#if defined(ZCUBE_DOS)
struct colour_block {
  uint8_t __seg_gs& operator[](uint32_t offset) const {
    return *reinterpret_cast<uint8_t __seg_gs*>(uintptr_t(offset));
  }
};
struct depth_block {
  int8_t __seg_fs& operator[](uint32_t offset) const {
    return *reinterpret_cast<int8_t __seg_fs*>(uintptr_t(offset));
  }
};
typedef uint16_t display_address;  // segment of the display memory
#else
typedef uint8_t* colour_block;
typedef int8_t* depth_block;
typedef uint8_t* display_address;
#endif

// A block spans every 16-bit offset, so an offset can never leave it.
constexpr uint16_t BLOCK_WORDS = 32768;

// Console text, written as it comes; '\n' ends a line.
void console_write(const char* text);

// One key, without echo or Enter: its character code 0..255, or 0 for a
// key without one, whose scan code the next call returns at once.
uint16_t read_key();

// Blocks of 65536 bytes. Success is reported apart from the pointer, since
// a segment-relative pointer to offset 0 is a valid block.
bool allocate_block(colour_block& block);
bool allocate_block(depth_block& block);
void release_block(colour_block block);
void release_block(depth_block block);

// Stores `count` copies of `word` from offset 0 upward.
void fill_words(colour_block block, uint16_t word, uint16_t count);
void fill_words(depth_block block, uint16_t word, uint16_t count);

// The display memory at segment A000h, offset 0.
display_address display_memory();

// Copies `count` words from the start of a colour block to the display,
// lowest address first, and then stores `count` copies of `word` over them
// as fill_words does. The display receives the same words in the same order
// as from a copy on its own; a machine may clear each part of the block as
// soon as it has been copied, in one pass over it.
void copy_to_display_and_fill(display_address display, colour_block source,
                              uint16_t word, uint16_t count);

// Part of each row of the raster, in double words of four columns: row r's
// double words first[r] .. end[r] - 1, none where end[r] <= first[r]. A
// row's double words start at offsets r * 320 + 4 * first[r] upward. Only
// rows top .. bottom - 1 may hold any; the others have first[r] =
// NO_FIRST_DWORD and end[r] = 0.
constexpr uint8_t ROW_DWORDS = SCREEN_WIDTH / 4;
// first[r] of a row with none: beyond every end, so that joining extents
// by the least first and the greatest end needs no test.
constexpr uint8_t NO_FIRST_DWORD = 0xFF;
struct row_extents {
  uint8_t first[SCREEN_HEIGHT];
  uint8_t end[SCREEN_HEIGHT];
  uint16_t top, bottom;
};

// Copies the double words of `rows` from a colour block to the same offsets
// of the display, row after row from the top, each row lowest address
// first.
void copy_rows_to_display(display_address display, colour_block source,
                          const row_extents& rows);

// Stores `word` twice into each double word of `rows`, in the same order.
void fill_rows(colour_block block, uint16_t word, const row_extents& rows);
void fill_rows(depth_block block, uint16_t word, const row_extents& rows);

// I/O ports (the VGA DAC at 3C6h, 3C8h, 3C9h; input status 1 at 3DAh).
uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);

// BIOS video service INT 10h, AH = 00h: set video mode.
void bios_set_video_mode(uint8_t mode);

// Mouse driver INT 33h, AX = 0003h: button state (BX), horizontal (CX) and
// vertical (DX) position.
struct mouse_status {
  uint16_t buttons;
  uint16_t x;
  uint16_t y;
};
mouse_status read_mouse();

// Cosine and sine of an angle in radians.
double cosine(double radians);
double sine(double radians);
