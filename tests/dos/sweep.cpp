// SWEEP.COM: every orientation drawn by ZCUBE.COM's own routines on the
// machine itself, each frame's display memory hashed there. Its output,
// redirected to a file, is one "YAW PITCH HASH" line per frame in the order
// and form of `zcube-shot --sweep` (yaw 0..255, pitch 0..255 within it, the
// 64-bit FNV-1a of the 64000 shown bytes in 16 hex digits), so the two can
// be compared line by line.
//
// The frames are drawn as the program's frame loop draws every frame after
// the first (over colour 0 and depth 0x81, with roll 0), except that the
// copy to the display does not wait for a vertical retrace: 65536 waits of
// a refresh period would take a quarter of an hour. Like ZCUBE.COM, unless
// built to copy whole, each frame copies only the rows that it or the frame
// before covers, so every hash also checks that the display holds what the
// full copy would leave there, frame after frame in the sweep's order.
#include "display/buffers.h"
#include "display/changed_rows.h"
#include "display/machine.h"
#include "display/ports.h"
#include "display/raster.h"
#include "display/video.h"
#include "driver/cube_rows.h"
#include "driver/draw_cube.h"
#include "geometry/cube.h"
#include "geometry/transform.h"
#include "geometry/trig.h"
#include "platform/dos/start.h"
#include "tests/dos/write_number.h"

namespace {

constexpr uint8_t START_FILL = 0xFF;
constexpr uint8_t EMPTY_DEPTH = 0x81;
constexpr int16_t Z_OFFSET = -28;

constexpr uint64_t FNV_OFFSET_BASIS = 0xcbf29ce484222325u;
constexpr uint64_t FNV_PRIME = 0x100000001b3u;
// The prime is 2^40 + 0x1B3: a step is a multiplication by its low part
// and an addition of the hash shifted left by 40.
const uint32_t FNV_PRIME_LOW = 0x1b3;

// A zero byte leaves FNV-1a's exclusive or alone, so a run of n zeros
// multiplies the hash by FNV_PRIME^n, taken as (FNV_PRIME^256)^(n / 256) *
// FNV_PRIME^(n % 256) from two tables. The frames are mostly background.
uint64_t prime_powers[256];
uint64_t prime_256_powers[VISIBLE_BYTES / 256 + 1];

void build_power_tables() {
  uint64_t power = 1;
  for (uint64_t& entry : prime_powers) {
    entry = power;
    power *= FNV_PRIME;
  }
  uint64_t power_256 = 1;
  for (uint64_t& entry : prime_256_powers) {
    entry = power_256;
    power_256 *= power;
  }
}

// How many bytes from `offset` on, at most `limit` (at least 1), are zero
// (`zero` true) or are not.
uint16_t run_length(uint16_t segment, uint16_t offset, uint16_t limit,
                    bool zero) {
  uint16_t left = limit;
  bool stopped;
  // The scan also counts the byte that stops it.
  if (zero) {
    asm volatile(
        "pushw %%es\n\t"
        "movw %w3, %%es\n\t"
        "repe scasb\n\t"
        "popw %%es"
        : "+c"(left), "+D"(offset), "=@ccnz"(stopped)
        : "r"(segment), "a"(uint8_t(0))
        : "memory");
  } else {
    asm volatile(
        "pushw %%es\n\t"
        "movw %w3, %%es\n\t"
        "repne scasb\n\t"
        "popw %%es"
        : "+c"(left), "+D"(offset), "=@ccz"(stopped)
        : "r"(segment), "a"(uint8_t(0))
        : "memory");
  }
  return uint16_t(limit - left - (stopped ? 1 : 0));
}

// FNV-1a over `count` (at least 1) bytes from `offset` of `segment`.
uint64_t hash_bytes(uint64_t hash, uint16_t segment, uint16_t offset,
                    uint16_t count) {
  uint32_t low = uint32_t(hash), high = uint32_t(hash >> 32);
  asm volatile(
      "pushw %%es\n\t"
      "movw %w4, %%es\n"
      "1:\n\t"
      "xorb %%es:(%%di), %%al\n\t"
      "movl %%eax, %%ebx\n\t"
      "mull %5\n\t"
      "imull $0x1b3, %%esi, %%esi\n\t"
      "addl %%edx, %%esi\n\t"
      "shll $8, %%ebx\n\t"
      "addl %%ebx, %%esi\n\t"
      "incw %%di\n\t"
      "loop 1b\n\t"
      "popw %%es"
      : "+a"(low), "+S"(high), "+D"(offset), "+c"(count)
      : "r"(segment), "m"(FNV_PRIME_LOW)
      : "ebx", "edx", "cc", "memory");
  return uint64_t(high) << 32 | low;
}

uint64_t hash_display(uint16_t segment) {
  uint64_t hash = FNV_OFFSET_BASIS;
  uint16_t offset = 0;
  while (offset < VISIBLE_BYTES) {
    uint16_t left = uint16_t(VISIBLE_BYTES - offset);
    uint16_t zeros = run_length(segment, offset, left, true);
    hash *= prime_256_powers[zeros / 256] * prime_powers[zeros % 256];
    offset = uint16_t(offset + zeros);
    if (zeros == left) break;
    left = uint16_t(VISIBLE_BYTES - offset);
    uint16_t others = run_length(segment, offset, left, false);
    hash = hash_bytes(hash, segment, offset, others);
    offset = uint16_t(offset + others);
  }
  return hash;
}

void write_line(uint8_t yaw, uint8_t pitch, uint64_t hash) {
  write_number(yaw);
  console_write(" ");
  write_number(pitch);
  char hex[18];
  hex[0] = ' ';
  for (uint16_t i = 0; i < 16; ++i)
    hex[16 - i] = "0123456789abcdef"[uint16_t(hash >> (4 * i)) & 15];
  hex[17] = 0;
  console_write(hex);
  console_write("\n");
}

}  // namespace

extern "C" void dos_main() {
  video_memory = display_memory();
  if (!allocate_block(back_buffer) || !allocate_block(depth_buffer)) {
    console_write("Memory allocation error\n");
    return;
  }
  fill_whole_block(depth_buffer, START_FILL);
  fill_whole_block(back_buffer, START_FILL);
  int16_t cos_table[ANGLE_STEPS], sin_table[ANGLE_STEPS];
  build_trig_tables(cos_table, sin_table);
  set_video_mode(MODE_320X200X256);
  set_palette();
  int16_t model_x[CUBE_CORNERS], model_y[CUBE_CORNERS], model_z[CUBE_CORNERS];
  set_up_cube_model(model_x, model_y, model_z);
  build_power_tables();
  // What the first frame's present and depth clear leave behind.
  fill_buffer(back_buffer, 0);
  fill_buffer(depth_buffer, EMPTY_DEPTH);
  // Presented as ZCUBE.COM presents (driver/changed_frame.cpp): this
  // frame's rows and the last one's; the display holds no frame yet, so the
  // first copies whole.
  row_extents rows[2];
  no_rows(rows[0]);
  whole_rows(rows[1]);
  uint8_t this_frame = 0;

  for (uint16_t yaw = 0; yaw < ANGLE_STEPS; ++yaw) {
    for (uint16_t pitch = 0; pitch < ANGLE_STEPS; ++pitch) {
      view_state view{uint8_t(yaw), uint8_t(pitch), 0, 0, 0, Z_OFFSET};
      transform_vertices(view, model_x, model_y, model_z, cos_table, sin_table);
      draw_cube();
      row_extents& drawn = rows[this_frame];
      rows_of_cube(drawn);
      copy_changed_rows(0, drawn, rows[this_frame ^ 1]);
      fill_rows(depth_buffer, uint16_t(EMPTY_DEPTH * 0x0101), drawn);
      this_frame ^= 1;
      write_line(uint8_t(yaw), uint8_t(pitch), hash_display(video_memory));
    }
  }
  set_video_mode(MODE_TEXT_80X25);
  release_block(back_buffer);
  release_block(depth_buffer);
}
