#include "platform/dos/frame_timing.h"

#include "display/ports.h"
#include "platform/dos/frame_count.h"

#if defined(ZCUBE_COUNT_FRAMES)

namespace {

constexpr uint32_t ORIENTATIONS = 256 * 256;
// Calibration: each measurement is taken this many times and summed, so
// that the quantisation of single readings averages out.
constexpr uint16_t CALIBRATION_RUNS = 512;
// A loop of DEC and JNZ, 2 * LOOP_TURNS + 1 instructions with its MOV.
constexpr uint32_t LOOP_TURNS = 150000;
// REP LODSB over this many bytes, one string instruction after a MOV.
constexpr uint32_t REP_COUNT = 60000;

uint32_t orientations_left;
uint32_t next_orientation;
bool frame_started;
uint16_t frame_start;
uint8_t next_input_status;

// Mode 2 (rate generator) with the full count of 65536: the same 18.2 Hz
// interrupt as the BIOS's mode 3, but a latched count that falls by one
// per tick, 1193182 ticks a second.
void set_timer_mode(uint8_t command) {
  port_out(0x43, command);
  port_out(0x40, 0);
  port_out(0x40, 0);
}

// The count of channel 0, latched and read low byte first; it counts down.
uint16_t timer_count() {
  uint16_t count;
  asm volatile(
      "xorb %%al, %%al\n\t"
      "outb %%al, $0x43\n\t"
      "inb $0x40, %%al\n\t"
      "movb %%al, %%ah\n\t"
      "inb $0x40, %%al\n\t"
      "xchgb %%al, %%ah"
      : "=a"(count)
      :
      : "memory");
  return count;
}

void interrupts_off() { asm volatile("cli" ::: "memory"); }
void interrupts_on() { asm volatile("sti" ::: "memory"); }

enum class calibration { reading, loop, rep };

// Ticks of CALIBRATION_RUNS timings of one piece of code, summed.
uint32_t calibrate(calibration what) {
  uint32_t total = 0;
  for (uint16_t run = 0; run < CALIBRATION_RUNS; ++run) {
    interrupts_off();
    uint16_t start = timer_count();
    if (what == calibration::loop) {
      uint32_t turns = LOOP_TURNS;
      asm volatile(
          "1:\n\t"
          "decl %0\n\t"
          "jnz 1b"
          : "+r"(turns));
    } else if (what == calibration::rep) {
      // Reads the program's own segment, so it changes nothing.
      uint16_t from = 0;
      uint32_t count = REP_COUNT;
      asm volatile("rep lodsb" : "+S"(from), "+c"(count) : : "eax", "memory");
    }
    uint16_t end = timer_count();
    interrupts_on();
    total += uint16_t(start - end);
  }
  return total;
}

void print_line(const char* name, uint32_t length, uint32_t ticks) {
  console_write(name);
  console_write(" ");
  write_number(length);
  console_write(" ");
  write_number(ticks);
  console_write(" ");
  write_number(CALIBRATION_RUNS);
  console_write("\n");
}

// A decimal number from the command line, skipping spaces before it.
bool read_number(const volatile char*& text, const volatile char* end,
                 uint32_t& value) {
  while (text < end && *text == ' ') ++text;
  if (text == end || *text < '0' || *text > '9') return false;
  value = 0;
  while (text < end && *text >= '0' && *text <= '9') {
    value = value * 10 + uint32_t(*text - '0');
    ++text;
  }
  return true;
}

}  // namespace

bool start_frame_timing() {
  // DOS leaves the command line's length at 80h of the program's segment
  // and its text from 81h.
  const volatile char* tail = reinterpret_cast<const volatile char*>(0x81);
  const volatile char* end =
      tail + *reinterpret_cast<const volatile uint8_t*>(0x80);
  uint32_t first, count;
  if (!read_number(tail, end, first) || !read_number(tail, end, count)) {
    return false;
  }
  if (first >= ORIENTATIONS || count == 0 || count > ORIENTATIONS - first) {
    console_write("orientations out of range\n");
    return false;
  }
  next_orientation = first;
  orientations_left = count;
  set_timer_mode(0x34);
  // Instructions reading the timer are charged to every timing: the
  // calibration measures them alone, then with code of known length.
  print_line("reading", 0, calibrate(calibration::reading));
  print_line("loop", 2 * LOOP_TURNS + 1, calibrate(calibration::loop));
  print_line("rep", REP_COUNT, calibrate(calibration::rep));
  return true;
}

mouse_status time_frame(mouse_status status) {
  uint16_t now = timer_count();
  interrupts_on();
  if (frame_started) {
    write_number(uint16_t(frame_start - now));
    console_write(" ");
    write_number(take_display_bytes());
    console_write("\n");
  }
  if (orientations_left == 0) {
    status.buttons = 1;
    return status;
  }
  --orientations_left;
  status.buttons = 0;
  status.x = uint16_t(next_orientation / 256);
  status.y = uint16_t(next_orientation % 256);
  ++next_orientation;
  frame_started = true;
  interrupts_off();
  frame_start = timer_count();
  return status;
}

uint8_t input_status_without_wait() {
  uint8_t status = next_input_status;
  next_input_status ^= VERTICAL_RETRACE_BIT;
  return status;
}

void end_frame_timing() { set_timer_mode(0x36); }

#endif
