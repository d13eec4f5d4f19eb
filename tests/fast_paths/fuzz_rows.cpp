// libFuzzer target: the x86 paths and the plain walk with draw_span draw the
// same pixels for any runs and triangles over any prior buffer contents.
//
// Input: 8 bytes that seed the prior contents of both blocks, then records of
// one kind byte and five (span) or nine (triangle) 16-bit little-endian
// values. Bit 0 of the kind byte picks a triangle, bit 1 groups of 32
// columns (where the processor has AVX2) instead of 16. Any difference stops
// the run with the record that caused it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/buffers.h"
#include "raster/span.h"
#include "raster/triangle.h"
#include "raster/x86/choice.h"
#include "tests/support/blocks.h"

namespace {

// Blocks of exactly the size the emulated PC hands out, so that the address
// sanitizer sees any access past their end.
test_blocks wide, reference;

void fill(uint64_t seed) {
  uint64_t state = seed | 1;
  for (size_t i = 0; i < size_t(BLOCK_BYTES); i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(wide.colour.data() + i, &state, 8);
    uint64_t depths = state * 0x9E3779B97F4A7C15u;
    std::memcpy(wide.depth.data() + i, &depths, 8);
  }
  reference = wide;
}

int16_t value_at(const uint8_t* bytes, int index) {
  return int16_t(uint16_t(bytes[2 * index] | bytes[2 * index + 1] << 8));
}

void check(const char* what, const int16_t* values, int count) {
  const std::string differences = describe_differences(wide, reference);
  if (differences.empty()) return;
  std::fprintf(stderr, "%s(", what);
  for (int i = 0; i < count; ++i)
    std::fprintf(stderr, "%s%d", i ? ", " : "", values[i]);
  std::fprintf(stderr, ") draws differently:\n%s", differences.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  uint64_t seed;
  std::memcpy(&seed, data, 8);
  fill(seed);
  size_t at = 8;
  while (at < size) {
    const bool triangle = data[at] & 1;
    if (!set_span_group_width(data[at] & 2 ? 32 : 16)) set_span_group_width(16);
    const int count = triangle ? 9 : 5;
    if (size - at - 1 < size_t(2 * count)) break;
    int16_t v[9];
    for (int i = 0; i < count; ++i) v[i] = value_at(data + at + 1, i);
    at += 1 + 2 * size_t(count);
    if (triangle) {
      wide.install();
      draw_triangle(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
      reference.install();
      draw_triangle_by<walk_triangle_rows<draw_span>>(
          v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
      check("draw_triangle", v, 9);
    } else {
      // A run is drawn by the fast path as a triangle of that one row.
      if (v[4] == 32767) v[4] = 32766;
      wide.install();
      draw_triangle(v[0], v[4], v[1], v[2], v[4], v[3], v[0], int16_t(v[4] + 1),
                    v[1]);
      reference.install();
      draw_span(v[0], v[1], v[2], v[3], v[4]);
      check("draw_span", v, 5);
    }
  }
  return 0;
}
