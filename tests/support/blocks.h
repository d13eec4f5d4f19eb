// Test support: a pair of blocks owned by the test and installed as
// back_buffer/depth_buffer, and a way to describe where two rasters differ.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

constexpr int BLOCK_BYTES = 65536;
constexpr int RASTER_BYTES = 64000;

// Two 65536-byte blocks. The visible raster starts empty (colour `colour_fill`,
// depth 0x81); the tails hold patterns on which any write would show: the
// depth tail lets every shade pass the depth test.
struct test_blocks {
  std::vector<uint8_t> colour;
  std::vector<int8_t> depth;

  explicit test_blocks(uint8_t colour_fill = 0xC3, int8_t depth_fill = -127);
  // Points back_buffer and depth_buffer at these blocks.
  void install();
  uint8_t colour_at(int x, int y) const { return colour[y * 320 + x]; }
  int depth_at(int x, int y) const { return depth[y * 320 + x]; }
};

constexpr uint8_t COLOUR_TAIL = 0xEE;
constexpr int8_t DEPTH_TAIL = -127;

// Up to a few differing bytes of two blocks as "(x, y): got G, want W"
// (offset for the tail), or empty when they are equal.
std::string describe_differences(const std::vector<uint8_t>& got,
                                 const std::vector<uint8_t>& want,
                                 const char* name);
std::string describe_differences(const test_blocks& got,
                                 const test_blocks& want);

// The same random bytes in both pairs, tails included.
void fill_randomly(test_blocks& a, test_blocks& b, std::mt19937& random);
