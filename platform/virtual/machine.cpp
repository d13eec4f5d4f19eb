// The program's machine calls, answered by the emulated PC.
#include "display/machine.h"

#include <cmath>
#include <cstring>

#include "platform/virtual/pc.h"

void console_write(const char* text) { the_pc().console.write(text); }

uint16_t read_key() { return the_pc().keyboard.read(); }

// On failure `block` is left null as well as the result being false.
bool allocate_block(colour_block& block) {
  block = the_pc().memory.allocate();
  return block != nullptr;
}

bool allocate_block(depth_block& block) {
  block = reinterpret_cast<int8_t*>(the_pc().memory.allocate());
  return block != nullptr;
}

void release_block(colour_block block) { the_pc().memory.release(block); }

// The device finds a block by its address, so the cast must give back the very pointer that
// allocate_block cast the other way.
void release_block(depth_block block) {
  the_pc().memory.release(reinterpret_cast<uint8_t*>(block));
}

// `count` is in words: 32768 of them fill a whole 65536-byte block.
static void store_words(uint8_t* bytes, uint16_t word, uint16_t count) {
  // Little-endian, as on the PC: the low byte at the lower address. The
  // program only ever fills with a byte doubled into a word, which is a
  // byte fill.
  uint8_t low = uint8_t(word), high = uint8_t(word >> 8);
  if (low == high) {
    std::memset(bytes, low, size_t(count) * 2);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    bytes[2 * i] = low;
    bytes[2 * i + 1] = high;
  }
}

void fill_words(colour_block block, uint16_t word, uint16_t count) {
  store_words(block, word, count);
}

void fill_words(depth_block block, uint16_t word, uint16_t count) {
  store_words(reinterpret_cast<uint8_t*>(block), word, count);
}

// The pointer holds until reset_pc replaces the machine. The device can't see writes made through
// it; display_written has to announce them.
display_address display_memory() { return the_pc().vga.memory.data(); }

void copy_to_display_and_fill(display_address display, colour_block source,
                              uint16_t word, uint16_t count) {
  virtual_pc& pc = the_pc();
  if (pc.screen.keep_frames)
    pc.display_copy_times_ns.push_back(pc.clock->now_ns());
  std::memcpy(display, source, size_t(count) * 2);
  // Only after the copy, since the fill overwrites the frame in `source`.
  store_words(source, word, count);
  // Marks the display memory as changed; without it the new frame would never be recorded.
  pc.vga.display_written();
}

// `first` and `end` count groups of four bytes, `end` exclusive. With 320-byte rows, row 2 from 10
// to 12 copies 8 bytes at offset 2 * 320 + 40 = 680.
void copy_rows_to_display(display_address display, colour_block source,
                          const row_extents& rows) {
  virtual_pc& pc = the_pc();
  if (pc.screen.keep_frames)
    pc.display_copy_times_ns.push_back(pc.clock->now_ns());
  for (uint32_t row = rows.top; row < rows.bottom; ++row) {
    // An empty row may have its end before its first; the difference would turn into a huge size.
    if (rows.end[row] <= rows.first[row]) continue;
    size_t offset = row * SCREEN_WIDTH + rows.first[row] * 4u;
    std::memcpy(display + offset, source + offset,
                size_t(rows.end[row] - rows.first[row]) * 4);
  }
  pc.vga.display_written();
}

static void store_rows(uint8_t* bytes, uint16_t word, const row_extents& rows) {
  for (uint32_t row = rows.top; row < rows.bottom; ++row) {
    if (rows.end[row] <= rows.first[row]) continue;
    // Two words per group of four bytes: groups 10 to 12 make 4 words.
    store_words(bytes + row * SCREEN_WIDTH + rows.first[row] * 4u, word,
                uint16_t((rows.end[row] - rows.first[row]) * 2));
  }
}

void fill_rows(colour_block block, uint16_t word, const row_extents& rows) {
  store_rows(block, word, rows);
}

void fill_rows(depth_block block, uint16_t word, const row_extents& rows) {
  store_rows(reinterpret_cast<uint8_t*>(block), word, rows);
}

uint8_t port_in(uint16_t port) { return the_pc().vga.read_port(port); }

void port_out(uint16_t port, uint8_t value) {
  virtual_pc& pc = the_pc();
  // Logged before the device sees it, so a DAC level keeps the upper two bits that write_port
  // masks off.
  pc.port_writes.push_back({port, value});
  pc.vga.write_port(port, value);
}

void bios_set_video_mode(uint8_t mode) {
  virtual_pc& pc = the_pc();
  pc.video_modes_set.push_back(mode);
  pc.vga.set_mode(mode);
}

// Each call is a poll with effects: it counts, runs the front end's hook and uses up one scripted
// state.
mouse_status read_mouse() {
  mouse_state state = the_pc().mouse.poll();
  return {state.buttons, state.x, state.y};
}

double cosine(double radians) { return std::cos(radians); }

double sine(double radians) { return std::sin(radians); }
