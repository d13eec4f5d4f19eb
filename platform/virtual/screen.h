// What the monitor shows: at each start of a vertical retrace in mode 13h,
// the display memory through the DAC. A frame that reached the display
// memory is recorded once, at the first refresh that shows it or when the
// program switches back to text mode, whichever comes first.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

constexpr int SHOWN_WIDTH = 320;
constexpr int SHOWN_HEIGHT = 200;
constexpr int SHOWN_PIXELS = SHOWN_WIDTH * SHOWN_HEIGHT;

struct rgb6 {
  uint8_t red, green, blue;  // DAC units, 0..63
};

struct shown_frame {
  std::vector<uint8_t> pixels;    // SHOWN_PIXELS colour indices
  std::array<rgb6, 256> palette;  // the DAC as shown, pixel mask applied
};

// A six-bit DAC level as eight bits: 0 -> 0, 63 -> 255, rounded.
inline uint8_t expand_dac_level(uint8_t level) {
  return uint8_t((level * 255 + 31) / 63);
}

struct screen_device {
  bool keep_frames = true;
  std::vector<shown_frame> frames;
  // Every frame as it is recorded, kept or not, so that a long run can be
  // written out as it goes.
  std::function<void(const shown_frame&)> on_frame;
  // Every refresh in mode 13h, whether or not the picture changed.
  std::function<void(const shown_frame&)> on_refresh;
  int refreshes = 0;
};
