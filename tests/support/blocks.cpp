/*
 * Holds colour and depth blocks for tests, points the global buffers at them, and describes in
 * text how two blocks differ. After install(), writes through back_buffer and depth_buffer land in
 * that object's vectors. An empty description means both planes match, tails included.
 */
#include "tests/support/blocks.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "display/buffers.h"

test_blocks::test_blocks(uint8_t colour_fill, int8_t depth_fill)
    : colour(BLOCK_BYTES, COLOUR_TAIL), depth(BLOCK_BYTES, DEPTH_TAIL) {
  // Bytes from RASTER_BYTES on keep their tail value, so a write past the raster shows up as a
  // tail difference.
  std::fill(colour.begin(), colour.begin() + RASTER_BYTES, colour_fill);
  std::fill(depth.begin(), depth.begin() + RASTER_BYTES, depth_fill);
}

void test_blocks::install() {
  // The globals borrow this storage, so the object must outlive their use.
  back_buffer = colour.data();
  depth_buffer = depth.data();
}

std::string describe_differences(const std::vector<uint8_t>& got,
                                 const std::vector<uint8_t>& want,
                                 const char* name) {
  if (got == want) return "";
  std::string text;
  int shown = 0, total = 0;
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (got[i] == want[i]) continue;
    // Counting continues past the eighth mismatch: 11 differences print 8 lines, then "3 more".
    if (++total > 8) continue;
    char line[96];
    // Rows are 320 wide, so index 643 prints as (3, 2).
    if (i < RASTER_BYTES)
      std::snprintf(line, sizeof line, "  %s (%zu, %zu): got %d, want %d\n",
                    name, i % 320, i / 320, got[i], want[i]);
    else
      std::snprintf(line, sizeof line, "  %s tail byte %zu: got %d, want %d\n",
                    name, i, got[i], want[i]);
    text += line;
    ++shown;
  }
  if (got.size() != want.size())
    text += std::string("  ") + name + " sizes differ\n";
  if (total > shown)
    text +=
        "  ... " + std::to_string(total - shown) + " more in " + name + "\n";
  return text;
}

static std::vector<uint8_t> as_bytes(const std::vector<int8_t>& values) {
  // Negative depths wrap: -1 is reported as 255.
  return std::vector<uint8_t>(values.begin(), values.end());
}

std::string describe_differences(const test_blocks& got,
                                 const test_blocks& want) {
  if (got.colour == want.colour && got.depth == want.depth) return "";
  return describe_differences(got.colour, want.colour, "colour") +
         describe_differences(as_bytes(got.depth), as_bytes(want.depth),
                              "depth");
}

void fill_randomly(test_blocks& a, test_blocks& b, std::mt19937& random) {
  for (size_t i = 0; i < size_t(BLOCK_BYTES); ++i) {
    // One draw feeds both planes, and both blocks get identical bytes, tails included.
    uint32_t bits = random();
    a.colour[i] = b.colour[i] = uint8_t(bits);
    a.depth[i] = b.depth[i] = int8_t(bits >> 8);
  }
}
