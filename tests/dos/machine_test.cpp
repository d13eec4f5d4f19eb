// TESTMACH.COM: the DOS machine calls checked on the machine itself. Its
// output, redirected to a file, holds one "ok - " or "FAIL - " line per
// check and a line written with a line end inside.
#include "display/machine.h"

#include "display/ports.h"
#include "display/raster.h"
#include "platform/dos/far.h"
#include "platform/dos/start.h"
#include "tests/dos/segment_registers.h"

namespace {

// Runs the block fill, display and mouse calls on a DOS machine and prints a verdict for each
// check. dos_main allocates a colour block, reached through GS, and a depth block, reached through
// FS, and takes them through the three groups of checks before releasing them. Many checks depend
// on the pattern an earlier step left behind: bytes that a call must not touch still hold the
// older value, so the order of the fills matters.
void check(const char* name, bool passed) {
  console_write(passed ? "ok - " : "FAIL - ");
  console_write(name);
  console_write("\n");
}

// ES is put back because the compiler takes it to equal DS. The operands are all in registers, so
// the push cannot shift one addressed from the stack, and BX is asked for because 16-bit
// addressing allows few base registers.
void far_write_word(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile(
      "pushw %%es\n\t"
      "movw %w0, %%es\n\t"
      "movw %w2, %%es:(%%bx)\n\t"
      "popw %%es"
      :
      : "r"(segment), "b"(offset), "r"(value)
      : "memory");
}

uint16_t far_word(uint16_t segment, uint16_t offset) {
  // Words lie low byte first; the cast wraps the second offset to 0 after 0xFFFF.
  return uint16_t(far_byte(segment, offset) |
                  far_byte(segment, uint16_t(offset + 1)) << 8);
}

void check_fills(colour_block colour, depth_block depth) {
  fill_words(colour, 0x1234, BLOCK_WORDS);
  check("32768 words fill the whole colour block",
        colour[0] == 0x34 && colour[1] == 0x12 && colour[65534] == 0x34 &&
            colour[65535] == 0x12);
  // The visible raster is 320 * 200 = 64000 bytes, or 32000 words, so 0x1234 from the first fill
  // stays from byte 64000 on. The low byte of a fill word lands on even offsets.
  fill_words(colour, 0xABCD, VISIBLE_WORDS);
  check("32000 words fill bytes 0..63999 and leave the tail",
        colour[0] == 0xCD && colour[63998] == 0xCD && colour[63999] == 0xAB &&
            colour[64000] == 0x34 && colour[65535] == 0x12);
  fill_words(colour, 0x5555, 3);
  check("an odd count of words stops after its last word",
        colour[5] == 0x55 && colour[6] == 0xCD);

  // As signed bytes 0x81 is -127 and 0xFF is -1, which tells the tail from the visible part.
  fill_words(depth, 0x8181, BLOCK_WORDS);
  fill_words(depth, 0xFFFF, VISIBLE_WORDS);
  check("the depth block is filled the same way, as signed bytes",
        depth[63999] == -1 && depth[64000] == -127 && depth[65535] == -127);
  colour[7] = 9;
  check("the blocks are separate segments",
        gs_segment() != fs_segment() && depth[7] == -1 && colour[7] == 9);
}

// The row calls on rows 0, 1 and 199: a row's first and its last double
// word, a row with none, and rows outside the range.
void check_rows(display_address display, colour_block colour) {
  // Leaves 0x44 over the visible display and 0x55 and 0x66 in the block, so each byte shows
  // whether it was copied. The display word at 64000 must already hold the 0x7777 that
  // check_display writes.
  fill_words(colour, 0x4444, BLOCK_WORDS);
  copy_to_display_and_fill(display, colour, 0x0000, VISIBLE_WORDS);
  fill_words(colour, 0x6655, BLOCK_WORDS);
  row_extents rows;
  for (uint16_t row = 0; row < SCREEN_HEIGHT; ++row) {
    rows.first[row] = NO_FIRST_DWORD;
    rows.end[row] = 0;
  }
  // Each row has a half-open range of double words, 80 to a row. Row 1 has first equal to end and
  // so copies nothing, which byte 320 + 2 * 4 = 328 checks; row 199 covers bytes 199 * 320 + 79 *
  // 4 = 63996 to 63999.
  rows.first[0] = 0;
  rows.end[0] = 1;
  rows.first[1] = 2;
  rows.end[1] = 2;
  rows.first[199] = 79;
  rows.end[199] = 80;
  rows.top = 0;
  rows.bottom = SCREEN_HEIGHT;
  copy_rows_to_display(display, colour, rows);
  check("the rows' double words reach the display, and nothing else",
        far_word(display, 0) == 0x6655 && far_word(display, 2) == 0x6655 &&
            far_byte(display, 4) == 0x44 && far_byte(display, 328) == 0x44 &&
            far_byte(display, 63995) == 0x44 &&
            far_word(display, 63996) == 0x6655 &&
            far_word(display, 63998) == 0x6655 &&
            far_word(display, 64000) == 0x7777);
  fill_rows(colour, 0x0102, rows);
  check("the rows' double words are filled in the block, and nothing else",
        colour[0] == 0x02 && colour[3] == 0x01 && colour[4] == 0x55 &&
            colour[328] == 0x55 && colour[63995] == 0x66 &&
            colour[63996] == 0x02 && colour[63999] == 0x01 &&
            colour[64000] == 0x55);
  // bottom is exclusive, so this range leaves out rows 0 and 199, whose extents are still set.
  // Copying either would put 0x33 on the display.
  rows.top = 1;
  rows.bottom = 199;
  fill_words(colour, 0x3333, BLOCK_WORDS);
  copy_rows_to_display(display, colour, rows);
  fill_rows(colour, 0x0000, rows);
  check("rows outside the range are neither copied nor filled",
        far_byte(display, 0) == 0x55 && far_byte(display, 63999) == 0x66 &&
            colour[0] == 0x33 && colour[63999] == 0x33);
}

void check_display(colour_block colour) {
  bios_set_video_mode(MODE_320X200X256);
  // The BIOS keeps the current video mode in the byte at 0040:0049.
  check("mode 13h is set", far_byte(0x40, 0x49) == MODE_320X200X256);
  display_address display = display_memory();
  fill_words(colour, 0x0102, BLOCK_WORDS);
  copy_to_display_and_fill(display, colour, 0x0102, VISIBLE_WORDS);
  // A marker just past the visible bytes, which the full copy below and the copies in check_rows
  // must leave alone.
  far_write_word(display, 64000, 0x7777);
  colour[2] = 0x33;
  colour[4] = 0x44;
  colour[6] = 0x55;
  // Three words are bytes 0 to 5, so 0x44 at byte 4 is copied and 0x55 at byte 6 is not. The copy
  // must come before the fill, or display byte 4 would read 0x11.
  copy_to_display_and_fill(display, colour, 0x2211, 3);
  check("3 words reach the display, the fourth is left",
        far_byte(display, 2) == 0x33 && far_byte(display, 4) == 0x44 &&
            far_byte(display, 6) == 0x02);
  check("the 3 words copied are then filled in the block, the fourth is left",
        colour[0] == 0x11 && colour[1] == 0x22 && colour[4] == 0x11 &&
            colour[5] == 0x22 && colour[6] == 0x55);
  fill_words(colour, 0x0908, BLOCK_WORDS);
  copy_to_display_and_fill(display, colour, 0x0000, VISIBLE_WORDS);
  check("32000 words fill the visible display and nothing beyond",
        far_word(display, 0) == 0x0908 && far_word(display, 63998) == 0x0908 &&
            far_word(display, 64000) == 0x7777);
  check("and then the visible raster of the block is cleared, not its tail",
        colour[0] == 0 && colour[63999] == 0 && colour[64000] == 0x08 &&
            colour[65535] == 0x09);

  check_rows(display, colour);

  // The DAC keeps six bits a channel; read it back through 3C7h.
  port_out(DAC_WRITE_INDEX_PORT, 200);
  // The data port takes red, green and blue in turn; 100 needs seven bits, so it loses its top one
  // and reads back as 36.
  port_out(DAC_DATA_PORT, 1);
  port_out(DAC_DATA_PORT, 50);
  port_out(DAC_DATA_PORT, 100);
  port_out(0x3C7, 200);
  uint8_t red = port_in(DAC_DATA_PORT), green = port_in(DAC_DATA_PORT),
          blue = port_in(DAC_DATA_PORT);
  check("port writes reach the DAC and port reads come back",
        red == 1 && green == 50 && blue == 100 - 64);

  bios_set_video_mode(MODE_TEXT_80X25);
  check("mode 03h is set", far_byte(0x40, 0x49) == MODE_TEXT_80X25);
}

}  // namespace

// A mouse driver that leaves FS, GS and the upper halves of ESI, EDI and
// EBP changed, as a careless one may.
extern "C" void careless_mouse_driver();
// Only upper halves are changed in ESI, EDI and EBP. iret takes back the flags, CS and IP that the
// INT instruction pushed.
asm(R"(
  .pushsection .text
careless_mouse_driver:
  xorw %bx, %bx
  movw %bx, %fs
  movw %bx, %gs
  orl $0x5a5a0000, %esi
  orl $0x5a5a0000, %edi
  orl $0x5a5a0000, %ebp
  movw $5, %bx
  movw $0x1234, %cx
  movw $0x00c7, %dx
  iret
  .popsection
)");

namespace {

void check_mouse(colour_block colour, depth_block depth) {
  // The vector of interrupt 33h is at 0000:00CC, offset first, then segment. The handler lies in
  // this program's own code segment, so CS and its near address form the far pointer.
  uint16_t old_offset = far_word(0, 0x33 * 4);
  uint16_t old_segment = far_word(0, 0x33 * 4 + 2);
  uint16_t code_segment;
  asm("movw %%cs, %0" : "=r"(code_segment));
  far_write_word(0, 0x33 * 4,
                 uint16_t(reinterpret_cast<uintptr_t>(careless_mouse_driver)));
  far_write_word(0, 0x33 * 4 + 2, code_segment);

  uint16_t colour_segment = gs_segment(), depth_segment = fs_segment();
  colour[10] = 10;
  depth[10] = 20;
  // Values the compiled code may hold in ESI, EDI or EBP across the call.
  volatile uint32_t seed = 0x01020304;
  // Reading a volatile keeps the compiler from working these out beforehand. Setting the bits of
  // 0x5a5a changes the upper half of all four, 0x0102 to 0x5b5a in the first, so a register left
  // unrestored would show.
  uint32_t a = seed, b = seed * 3, c = seed * 5, d = seed * 7;
  mouse_status mouse = read_mouse();
  check("the mouse call returns BX, CX and DX",
        mouse.buttons == 5 && mouse.x == 0x1234 && mouse.y == 0x00c7);
  check("FS and GS hold the blocks again after the mouse call",
        gs_segment() == colour_segment && fs_segment() == depth_segment &&
            colour[10] == 10 && depth[10] == 20);
  check("the compiled code's registers survive the mouse call",
        a == seed && b == seed * 3 && c == seed * 5 && d == seed * 7);

  // The old vector must be back before the program ends, or INT 33h would lead into memory it no
  // longer owns.
  far_write_word(0, 0x33 * 4, old_offset);
  far_write_word(0, 0x33 * 4 + 2, old_segment);
}

}  // namespace

extern "C" void dos_main() {
  console_write("line ends: first\nsecond\n");
  colour_block colour;
  depth_block depth;
  bool allocated = allocate_block(colour) && allocate_block(depth);
  check("two blocks are allocated", allocated);
  if (!allocated) return;
  check_fills(colour, depth);
  check_display(colour);
  check_mouse(colour, depth);
  release_block(depth);
  release_block(colour);
  colour_block again;
  check("a released block can be allocated again", allocate_block(again));
  release_block(again);
}
