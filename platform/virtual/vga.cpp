#include "platform/virtual/vga.h"

#include <utility>

constexpr uint16_t PIXEL_MASK_PORT = 0x3C6;
constexpr uint16_t WRITE_INDEX_PORT = 0x3C8;
constexpr uint16_t DATA_PORT = 0x3C9;
constexpr uint16_t INPUT_STATUS_PORT = 0x3DA;
constexpr uint8_t RETRACE_STATUS = 0x08 | 0x01;  // retrace, display disabled
constexpr uint8_t GRAPHICS_MODE = 0x13;

static int64_t time_ps(int64_t time_ns) { return time_ns * 1000; }

void vga_device::attach(emulated_clock* time, screen_device* monitor) {
  clock = time;
  screen = monitor;
  refresh_index = frame_number(clock->now_ns());
}

int64_t vga_device::frame_number(int64_t time_ns) {
  return time_ps(time_ns) / FRAME_PS;
}

bool vga_device::in_retrace(int64_t time_ns) {
  return time_ps(time_ns) % FRAME_PS < RETRACE_PS;
}

int64_t vga_device::next_retrace_edge_ns(int64_t time_ns) {
  int64_t now = time_ps(time_ns);
  int64_t frame_start = now - now % FRAME_PS;
  int64_t edge =
      in_retrace(time_ns) ? frame_start + RETRACE_PS : frame_start + FRAME_PS;
  return (edge + 999) / 1000;  // the first nanosecond past the edge
}

int64_t vga_device::next_refresh_ns(int64_t time_ns) {
  return ((frame_number(time_ns) + 1) * FRAME_PS + 999) / 1000;
}

uint8_t vga_device::read_port(uint16_t port) {
  if (port == INPUT_STATUS_PORT) return read_input_status();
  if (port == PIXEL_MASK_PORT) return pixel_mask;
  return 0xFF;  // nothing else answers
}

uint8_t vga_device::read_input_status() {
  bool retrace = in_retrace(clock->now_ns());
  // Polling for the same bit again is a wait: sleep until it changes
  // instead of spinning.
  if (status_read_before && retrace == last_retrace_bit) {
    clock->sleep_until_ns(next_retrace_edge_ns(clock->now_ns()));
    // The read that waited for the edge sees the new bit, as a read
    // spinning on the port would have, even when a real clock's sleep ends
    // after the 64 us of retrace are over.
    retrace = !last_retrace_bit;
  }
  catch_up();
  status_read_before = true;
  last_retrace_bit = retrace;
  return retrace ? RETRACE_STATUS : 0;
}

void vga_device::write_port(uint16_t port, uint8_t value) {
  switch (port) {
    case PIXEL_MASK_PORT:
      pixel_mask = value;
      break;
    case WRITE_INDEX_PORT:
      write_index = value;
      component = 0;
      break;
    case DATA_PORT: {
      // Six bits per channel; the index moves on after blue.
      uint8_t level = value & 0x3F;
      rgb6& entry = dac[write_index];
      if (component == 0) entry.red = level;
      if (component == 1) entry.green = level;
      if (component == 2) entry.blue = level;
      if (++component == 3) {
        component = 0;
        ++write_index;
      }
      break;
    }
    default:
      break;
  }
}

void vga_device::set_mode(uint8_t new_mode) {
  catch_up();
  // The last frame drawn was on the screen until this moment.
  if (mode == GRAPHICS_MODE && memory_changed) record();
  mode = new_mode;
  memory.fill(0);  // a mode set clears the display memory
  memory_changed = false;
  if (on_mode_set) on_mode_set(mode);
}

void vga_device::display_written() {
  catch_up();
  memory_changed = true;
}

void vga_device::catch_up() {
  int64_t now_frame = frame_number(clock->now_ns());
  if (now_frame <= refresh_index) return;
  refresh_index = now_frame;
  if (mode != GRAPHICS_MODE) return;
  ++screen->refreshes;
  if (screen->on_refresh) {
    take_picture(refresh_picture);
    screen->on_refresh(refresh_picture);
  }
  if (memory_changed) record();
}

shown_frame vga_device::current_picture() const {
  shown_frame picture;
  take_picture(picture);
  return picture;
}

void vga_device::take_picture(shown_frame& picture) const {
  picture.pixels.assign(memory.begin(), memory.begin() + SHOWN_PIXELS);
  for (int i = 0; i < 256; ++i) picture.palette[i] = dac[i & pixel_mask];
}

void vga_device::record() {
  memory_changed = false;
  if (!screen->keep_frames && !screen->on_frame) return;
  shown_frame picture = current_picture();
  if (screen->on_frame) screen->on_frame(picture);
  if (screen->keep_frames) screen->frames.push_back(std::move(picture));
}
