/*
 * Prepares buffers for raster tests, draws expected spans and triangles into them, and describes
 * how two sets of buffers differ. The bytes past the raster are filled separately and compared as
 * well, so stray writes there can show up in the report. Call install() before running the
 * program's own drawing code; the reference functions take their blocks as an argument and do not
 * need it.
 */
#include "tests/core/raster_support.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "display/buffers.h"

test_blocks::test_blocks(uint8_t colour_fill, int8_t depth_fill)
    : colour(BLOCK_BYTES, COLOUR_TAIL), depth(BLOCK_BYTES, DEPTH_TAIL) {
  std::fill(colour.begin(), colour.begin() + RASTER_BYTES, colour_fill);
  std::fill(depth.begin(), depth.begin() + RASTER_BYTES, depth_fill);
}

// Hands out pointers into this object's vectors, so the object must outlive any drawing, and a
// copy needs its own install().
void test_blocks::install() {
  back_buffer = colour.data();
  depth_buffer = depth.data();
}

// Returns an empty string when the two match. With 11 differing bytes it lists the first eight and
// adds a line counting 3 more.
std::string describe_differences(const std::vector<uint8_t>& got,
                                 const std::vector<uint8_t>& want,
                                 const char* name) {
  std::string text;
  int shown = 0, total = 0;
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (got[i] == want[i]) continue;
    if (++total > 8) continue;
    char line[96];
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

// Conversion is modulo 256: a depth of -127 is reported as 129, and different depths stay
// different.
static std::vector<uint8_t> as_bytes(const std::vector<int8_t>& values) {
  return std::vector<uint8_t>(values.begin(), values.end());
}

std::string describe_differences(const test_blocks& got,
                                 const test_blocks& want) {
  return describe_differences(got.colour, want.colour, "colour") +
         describe_differences(as_bytes(got.depth), as_bytes(want.depth),
                              "depth");
}

// The integer part of a 16.16 value: its floor.
static int64_t integer_part(int64_t fixed) {
  // Plain division would turn -1 into 0. Adding 65535 first gives -1, while an exact -65536 still
  // gives -1.
  return fixed >= 0 ? fixed / 65536 : -((-fixed + 65535) / 65536);
}

void reference_span(test_blocks& blocks, int x1, int depth1, int x2, int depth2,
                    int y) {
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(depth1, depth2);
  }
  if (x1 == x2) return;
  if (depth1 == 0) depth1 = 1;
  int64_t running = int64_t(depth1) * 65536;
  // C++ division truncates toward zero, as the step must.
  int64_t step = int64_t(depth2 - depth1) * 65536 / (x2 - x1);
  // From depth -1 at column 20 to -3 at column 23 the step is -43690. The running depth goes
  // -65536, -109226, -152916, -196606, giving shades 1, 2, 3, 3.
  for (int x = x1; x <= x2; ++x, running += step) {
    int64_t shade = -integer_part(running);
    if (shade < 0 || shade > 127) continue;
    // Must precede the offset: column 320 of row 0 would land on row 1.
    if (x < 0 || x > 319 || y < 0 || y > 199) continue;
    int offset = y * 320 + x;
    if (blocks.depth[offset] > shade) continue;
    blocks.depth[offset] = int8_t(shade);
    blocks.colour[offset] = uint8_t(shade);
  }
}

namespace {
struct point {
  int x, y, depth;
};

int64_t edge_step(int difference, int height) {
  return int64_t(difference) * 65536 / height;
}
}  // namespace

void reference_triangle(test_blocks& blocks, int x0, int y0, int depth0, int x1,
                        int y1, int depth1, int x2, int y2, int depth2) {
  point v[3] = {{x0, y0, depth0}, {x1, y1, depth1}, {x2, y2, depth2}};
  // Stable, so corners on the same row keep the order they were given in.
  std::stable_sort(v, v + 3,
                   [](const point& a, const point& b) { return a.y < b.y; });
  const point &top = v[0], &middle = v[1], &bottom = v[2];
  if (bottom.y == top.y) return;

  int height = bottom.y - top.y;
  int64_t long_x = int64_t(top.x) * 65536, long_d = int64_t(top.depth) * 65536;
  int64_t long_x_step = edge_step(bottom.x - top.x, height);
  int64_t long_d_step = edge_step(bottom.depth - top.depth, height);
  int64_t short_x = long_x, short_d = long_d;
  int64_t short_x_step = 0, short_d_step = 0;

  auto walk = [&](int from, int to) {
    for (int y = from; y < to; ++y) {
      reference_span(blocks, int(integer_part(long_x)),
                     int(integer_part(long_d)), int(integer_part(short_x)),
                     int(integer_part(short_d)), y);
      long_x += long_x_step;
      long_d += long_d_step;
      short_x += short_x_step;
      short_d += short_d_step;
    }
  };

  // A flat top has no upper half, so the short edge starts at the middle corner.
  if (middle.y == top.y) {
    short_x = int64_t(middle.x) * 65536;
    short_d = int64_t(middle.depth) * 65536;
  } else {
    // Truncation is carried along: from column 0 to 1 over three rows the step is 21845, so the
    // edge reaches 65535, still column 0.
    short_x_step = edge_step(middle.x - top.x, middle.y - top.y);
    short_d_step = edge_step(middle.depth - top.depth, middle.y - top.y);
    walk(top.y, middle.y);
  }
  // A flat bottom ends here, before a division by zero height.
  if (bottom.y == middle.y) return;
  // The short edge goes on from where the upper half left it.
  short_x_step = edge_step(bottom.x - middle.x, bottom.y - middle.y);
  short_d_step = edge_step(bottom.depth - middle.depth, bottom.y - middle.y);
  walk(middle.y, bottom.y);
}
