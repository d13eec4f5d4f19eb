#include "platform/dos/frame_count.h"

#include "display/ports.h"
#include "platform/dos/far.h"
#include "platform/dos/frame_timing.h"

#if defined(ZCUBE_COUNT_FRAMES)

namespace {

// The BIOS timer count at 0040:006Ch advances 18.2065 times a second of
// the PC's time, which in an emulator is the emulated time.
constexpr uint32_t MEASURED_TICKS = 182;

bool timing_frames;
uint32_t frames_shown;
uint32_t first_tick;
uint32_t last_tick;
uint32_t display_dwords;
// Over the frames after the first two: the first is copied whole, and so
// is the second, over the first one's background of colour 255.
uint32_t display_frames;
uint32_t display_bytes_total;
uint32_t display_bytes_worst;

uint32_t timer_ticks() { return far_dword(0x40, 0x6C); }

}  // namespace

// ZCUBEB.COM is linked with --wrap for read_mouse and port_in (the
// WRAP_CALLS of platform/dos/CMakeLists.txt): the program's calls of them
// reach the two definitions below, and these reach machine.cpp's by their
// __real_ names. A wrong name fails the link.
mouse_status machine_read_mouse() asm("__real__Z10read_mousev");
uint8_t machine_port_in(uint16_t port) asm("__real__Z7port_int");
mouse_status counted_read_mouse() asm("__wrap__Z10read_mousev");
uint8_t answered_port_in(uint16_t port) asm("__wrap__Z7port_int");

void write_number(uint32_t value) {
  char digits[11];
  char* end = digits + sizeof digits - 1;
  *end = 0;
  char* first = end;
  do {
    *--first = char('0' + value % 10);
    value /= 10;
  } while (value);
  console_write(first);
}

void count_display_dwords(uint32_t dwords) { display_dwords += dwords; }

uint32_t take_display_bytes() {
  uint32_t bytes = display_dwords * 4;
  display_dwords = 0;
  return bytes;
}

void start_frame_count() { timing_frames = start_frame_timing(); }

// Once per frame, with the mouse driver's answer: the state the program sees.
mouse_status counted_read_mouse() {
  mouse_status status = machine_read_mouse();
  if (timing_frames) return time_frame(status);
  // The clock starts when the first frame is on the screen, so set-up time
  // is not counted.
  uint32_t now = timer_ticks();
  uint32_t bytes = take_display_bytes();
  if (frames_shown == 0) first_tick = now;
  if (frames_shown > 1) {
    ++display_frames;
    display_bytes_total += bytes;
    if (bytes > display_bytes_worst) display_bytes_worst = bytes;
  }
  last_tick = now;
  ++frames_shown;
  // Two steps of yaw and one of pitch per frame: a path of 256
  // orientations, every pitch but only even yaws, begun again every 256
  // frames. Every orientation is timed by the other mode (frame_timing.h).
  status.x = uint16_t(frames_shown * 2);
  status.y = uint16_t(frames_shown);
  if (now - first_tick >= MEASURED_TICKS) status.buttons = 1;
  return status;
}

// The retrace wait ends at once while frames are timed.
uint8_t answered_port_in(uint16_t port) {
  if (timing_frames && port == INPUT_STATUS_PORT)
    return input_status_without_wait();
  return machine_port_in(port);
}

void report_frame_count() {
  if (timing_frames) {
    end_frame_timing();
    return;
  }
  write_number(frames_shown - 1);
  console_write(" frames in ");
  write_number(last_tick - first_tick);
  console_write(" timer ticks\n");
  write_number(display_bytes_total);
  console_write(" bytes to display memory in ");
  write_number(display_frames);
  console_write(" frames, worst ");
  write_number(display_bytes_worst);
  console_write("\n");
}

#endif
