// Every orientation's frame drawn by the WebAssembly build under node, hashed
// and printed as zcube-shot --sweep prints them: "YAW PITCH HASH" per frame,
// yaw outer, pitch inner, then "all HASH" over every frame's bytes.
#include <cinttypes>
#include <cstdio>

#include "tools/shot/fnv.h"
#include "tools/shot/render.h"

constexpr uint32_t ANGLES = 256;

int main() {
  frame_renderer renderer(false);
  uint64_t all = FNV_OFFSET_BASIS;
  for (uint32_t yaw = 0; yaw < ANGLES; ++yaw) {
    for (uint32_t pitch = 0; pitch < ANGLES; ++pitch) {
      renderer.draw(uint8_t(yaw), uint8_t(pitch));
      const uint8_t* pixels = renderer.shown_pixels();
      all = fnv1a(all, pixels, SHOWN_PIXELS);
      std::printf("%u %u %016" PRIx64 "\n", yaw, pitch,
                  fnv1a(FNV_OFFSET_BASIS, pixels, SHOWN_PIXELS));
    }
  }
  std::printf("all %016" PRIx64 "\n", all);
  if (std::fflush(stdout) != 0) {
    std::perror("zcube-sweep: standard output");
    return 1;
  }
  return 0;
}
