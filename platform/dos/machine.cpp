// The machine calls on a real-mode DOS PC: DOS for the console, the
// keyboard and memory, the video BIOS and the mouse driver through their
// interrupts, and the VGA through its ports and display memory. The
// trigonometry tables are built in at compile time, so no coprocessor call
// is needed.
//
// The program is a tiny-model .COM built as 32-bit code with size prefixes,
// so CS = DS = ES = SS and every near pointer is an offset in that one
// segment. The compiler relies on ES == DS for its string instructions:
// whatever changes ES here puts it back. The colour block is the segment in
// GS and the depth block the segment in FS (see display/machine.h).
#include "display/machine.h"

#include "platform/dos/far.h"
#include "platform/dos/frame_count.h"

namespace {

// A block is 64 KiB: 4096 paragraphs of 16 bytes.
constexpr uint16_t BLOCK_PARAGRAPHS = 4096;
constexpr uint16_t DISPLAY_SEGMENT = 0xA000;

uint16_t colour_segment;
uint16_t depth_segment;

// The compiler never touches FS or GS itself, but a BIOS or a mouse driver
// may use them without putting them back.
void load_block_segments() {
  asm volatile(
      "movw %0, %%gs\n\t"
      "movw %1, %%fs"
      :
      : "r"(colour_segment), "r"(depth_segment)
      : "memory");
}

bool allocate_segment(uint16_t& segment) {
  uint16_t result;
  bool failed;
  uint16_t paragraphs = BLOCK_PARAGRAPHS;
  asm volatile("int $0x21"
               : "=a"(result), "=@ccc"(failed), "+b"(paragraphs)
               : "a"(uint16_t(0x4800))
               : "memory");
  if (failed) return false;
  segment = result;
  load_block_segments();
  return true;
}

void release_segment(uint16_t segment) {
  uint16_t ignored;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w2, %%es\n\t"
      "int $0x21\n\t"
      "popw %%es"
      : "=a"(ignored)
      : "a"(uint16_t(0x4900)), "r"(segment)
      : "cc", "memory");
}

// Word stores from ES:DI upward, made as double-word stores of the word
// doubled (half the iterations, the same bytes in the same order) and a
// last single word for an odd count. 32768 words fill a whole block.
void store_words(uint16_t segment, uint16_t offset, uint16_t word,
                 uint16_t count) {
  uint32_t doubled = word * 0x00010001u;
  uint16_t pairs = count / 2, odd = count % 2;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w4, %%es\n\t"
      "rep stosl\n\t"
      "movw %w3, %%cx\n\t"
      "rep stosw\n\t"
      "popw %%es"
      : "+D"(offset), "+c"(pairs)
      : "a"(doubled), "r"(odd), "r"(segment)
      : "memory");
}

void write_bytes(const char* bytes, uint16_t length) {
  uint16_t ignored;
  asm volatile("int $0x21"
               : "=a"(ignored)
               : "a"(uint16_t(0x4000)), "b"(uint16_t(1)), "c"(length),
                 "d"(bytes)
               : "cc", "memory");
}

// Without a mouse driver the vector of INT 33h is null, or on some DOS
// versions points at a lone IRET. Calling it would crash, or leave the
// frame loop with no way out, so the run ends as if a button were pressed;
// the start-up text offers Esc for this case.
bool mouse_driver_present() {
  uint32_t vector = far_dword(0, 0x33 * 4);
  return vector != 0 &&
         far_byte(uint16_t(vector >> 16), uint16_t(vector)) != 0xCF;  // IRET
}

}  // namespace

void console_write(const char* text) {
  // DOS ends a line with CR LF.
  while (*text) {
    uint16_t length = 0;
    while (text[length] && text[length] != '\n') ++length;
    if (length) write_bytes(text, length);
    text += length;
    if (*text == '\n') {
      write_bytes("\r\n", 2);
      ++text;
    }
  }
}

uint16_t read_key() {
  // Function 07h: no echo and no Ctrl-C check; an extended key gives 0 and
  // leaves its scan code for the next call.
  uint16_t ax = 0x0700;
  asm volatile("int $0x21" : "+a"(ax) : : "cc", "memory");
  return uint8_t(ax);
}

bool allocate_block(colour_block& block) {
  if (!allocate_segment(colour_segment)) return false;
  block = {};
  return true;
}

bool allocate_block(depth_block& block) {
  if (!allocate_segment(depth_segment)) return false;
  block = {};
  return true;
}

void release_block(colour_block) { release_segment(colour_segment); }

void release_block(depth_block) { release_segment(depth_segment); }

void fill_words(colour_block, uint16_t word, uint16_t count) {
  store_words(colour_segment, 0, word, count);
}

void fill_words(depth_block, uint16_t word, uint16_t count) {
  store_words(depth_segment, 0, word, count);
}

display_address display_memory() { return DISPLAY_SEGMENT; }

void copy_to_display_and_fill(display_address display, colour_block,
                              uint16_t word, uint16_t count) {
  count_display_dwords(count / 2u);
  // As double words where the count allows, like the stores above.
  uint16_t from = 0, to = 0;
  uint16_t pairs = count / 2, odd = count % 2;
  asm volatile(
      "pushw %%es\n\t"
      "movw %w4, %%es\n\t"
      "rep movsl %%gs:(%%si), %%es:(%%di)\n\t"
      "movw %w3, %%cx\n\t"
      "rep movsw %%gs:(%%si), %%es:(%%di)\n\t"
      "popw %%es"
      : "+S"(from), "+D"(to), "+c"(pairs)
      : "r"(odd), "r"(display)
      : "memory");
  store_words(colour_segment, 0, word, count);
}

// The row calls' one pass over rows top .. bottom - 1, with `row` the
// instructions for a row that has double words to move: EBX holds the
// row's offset, EDX its entry of `first` (`end` lies SCREEN_HEIGHT bytes
// further on, the operand `ends`), ECX the row's count of double words and
// EDI (and SI) its first double word; the operand `last` is the entry past
// the last row. Nothing is pushed, since the operands may be addressed from
// ESP, and ES, which the caller loads, is given DS's value back at the end,
// which it always holds otherwise.
#define ROW_PASS(row)                   \
  "1:\n\t"                              \
  "movzbl (%%edx), %%edi\n\t"           \
  "movzbl %c[ends](%%edx), %%ecx\n\t"   \
  "subl %%edi, %%ecx\n\t"               \
  "jle 2f\n\t"                          \
  "leal (%%ebx,%%edi,4), %%edi\n\t" row \
  "2:\n\t"                              \
  "addl $320, %%ebx\n\t"                \
  "incl %%edx\n\t"                      \
  "cmpl %[last], %%edx\n\t"             \
  "jne 1b\n\t"                          \
  "movw %%ds, %%cx\n\t"                 \
  "movw %%cx, %%es"

void copy_rows_to_display(display_address display, colour_block,
                          const row_extents& rows) {
  if (rows.top >= rows.bottom) return;
  uint32_t row_offset = rows.top * uint32_t(SCREEN_WIDTH), dwords = 0;
  const uint8_t* entry = rows.first + rows.top;
  asm volatile(
      "movw %[display], %%es\n" ROW_PASS("movl %%edi, %%esi\n\t"
                                         "addl %%ecx, %[dwords]\n\t"
                                         "rep movsl %%gs:(%%si), %%es:(%%di)\n")
      : "+b"(row_offset), "+d"(entry), [dwords] "+m"(dwords)
      : [display] "m"(display), [ends] "i"(SCREEN_HEIGHT),
        [last] "a"(rows.first + rows.bottom)
      : "ecx", "esi", "edi", "cc", "memory");
  count_display_dwords(dwords);
}

static void store_rows(uint16_t segment, uint16_t word,
                       const row_extents& rows) {
  if (rows.top >= rows.bottom) return;
  uint32_t row_offset = rows.top * uint32_t(SCREEN_WIDTH);
  const uint8_t* entry = rows.first + rows.top;
  asm volatile("movw %[segment], %%es\n" ROW_PASS("rep stosl\n")
               : "+b"(row_offset), "+d"(entry)
               : [segment] "m"(segment), [ends] "i"(SCREEN_HEIGHT),
                 "a"(word * 0x00010001u), [last] "S"(rows.first + rows.bottom)
               : "ecx", "edi", "cc", "memory");
}

#undef ROW_PASS

void fill_rows(colour_block, uint16_t word, const row_extents& rows) {
  store_rows(colour_segment, word, rows);
}

void fill_rows(depth_block, uint16_t word, const row_extents& rows) {
  store_rows(depth_segment, word, rows);
}

uint8_t port_in(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

void port_out(uint16_t port, uint8_t value) {
  asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port));
}

// A video BIOS or a mouse driver written for 16-bit registers may still
// use the upper halves of the 32-bit ones; keep those the compiler keeps
// values in across the call.
void bios_set_video_mode(uint8_t mode) {
  uint16_t ax = mode;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushl %%esi\n\t"
      "pushl %%edi\n\t"
      "int $0x10\n\t"
      "popl %%edi\n\t"
      "popl %%esi\n\t"
      "popl %%ebp"
      : "+a"(ax)
      :
      : "ebx", "ecx", "edx", "cc", "memory");
  load_block_segments();
}

mouse_status read_mouse() {
  static bool checked, present;
  if (!checked) {
    present = mouse_driver_present();
    checked = true;
  }
  if (!present) return mouse_status{1, 0, 0};
  uint16_t ax = 0x0003, buttons, x, y;
  asm volatile(
      "pushl %%ebp\n\t"
      "pushl %%esi\n\t"
      "pushl %%edi\n\t"
      "int $0x33\n\t"
      "popl %%edi\n\t"
      "popl %%esi\n\t"
      "popl %%ebp"
      : "+a"(ax), "=b"(buttons), "=c"(x), "=d"(y)
      :
      : "cc", "memory");
  load_block_segments();
  return mouse_status{buttons, x, y};
}
