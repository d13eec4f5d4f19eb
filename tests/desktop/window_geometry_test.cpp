// The window's geometry: where the picture lies, how pointer positions map
// to the mouse driver's coordinates, and the scaling of the raster.
#include "platform/desktop/window_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Pins down the arithmetic between window pixels and the 320x200 raster: the 4:3 picture
// rectangle, the first window size, the mouse coordinates and the scaled copy. Pointer and scaling
// tests share one rule: a pixel shows the source pixel under its centre, so pixel p shows
// floor((2p + 1) * source / (2 * size)). source_under and first_showing are checked as the two
// directions of that rule, and the scaling tests compare output pixels with the formula written
// out.
TEST(FitPictureTest, LargestCentredFourByThreeRectangle) {
  struct fit_case {
    int window_width, window_height;
    pixel_rect expected;
  };
  // Sizes and margins round down: 1001 columns allow 750.75 rows, which gives 750, and the one
  // spare row halves to an offset of 0.
  for (const fit_case& c : std::vector<fit_case>{
           {960, 720, {0, 0, 960, 720}},
           {1280, 720, {160, 0, 960, 720}},
           {960, 1000, {0, 140, 960, 720}},
           {1001, 751, {0, 0, 1001, 750}},
           {320, 240, {0, 0, 320, 240}},
       }) {
    pixel_rect got = fit_picture(c.window_width, c.window_height);
    EXPECT_EQ((std::vector<int>{got.x, got.y, got.width, got.height}),
              (std::vector<int>{c.expected.x, c.expected.y, c.expected.width,
                                c.expected.height}))
        << c.window_width << "x" << c.window_height;
  }
}

TEST(FirstWindowSizeTest, ThreeTimesScaledOrTheLargestThatFitsWithItsFrame) {
  struct size_case {
    int area_width, area_height;
    frame_extents frame;
    int scale_percent;
    int width, height;
  };
  const frame_extents none{};
  // The last two extents take 34 rows: 744 rows leave 710, and 710 * 4 / 3 gives 946 columns. Of
  // 768 rows 734 are left, enough for 720.
  const frame_extents xfwm4{5, 5, 29, 5};
  // The wanted size is 960x720 times the scale, so 150 percent gives 1440x1080; where that does
  // not fit, the largest 4:3 size that does is taken. An area smaller than the frame itself still
  // gives 1x1, not zero or less.
  for (const size_case& c : std::vector<size_case>{
           {1920, 1080, none, 100, 960, 720},
           {960, 720, none, 100, 960, 720},
           {800, 600, none, 100, 800, 600},
           {1366, 744, xfwm4, 100, 946, 710},
           {1366, 768, xfwm4, 100, 960, 720},
           {1366, 768, {}, 100, 960, 720},
           {3840, 2160, none, 200, 1920, 1440},
           {2560, 1440, none, 150, 1440, 1080},
           {2560, 1440, xfwm4, 200, 1874, 1406},
           {1, 1, xfwm4, 100, 1, 1},
       }) {
    window_size got = first_window_size(c.area_width, c.area_height, c.frame,
                                        c.scale_percent);
    EXPECT_EQ((std::vector<int>{got.width, got.height}),
              (std::vector<int>{c.width, c.height}))
        << c.area_width << "x" << c.area_height << " at " << c.scale_percent
        << "%";
  }
}

TEST(PointerToDriverTest, PixelUnderThePointerClampedToThePicture) {
  struct pointer_case {
    pixel_rect picture;
    int x, y;
    // x is twice the source column, so it is even and at most 638; y is the source row, at most
    // 199.
    uint16_t driver_x, driver_y;
  };
  const pixel_rect at_3x{0, 0, 960, 720};
  const pixel_rect letterboxed{160, 0, 960, 720};
  // At three times, x 49 lies over source column floor(99 * 320 / 1920) = 16, which gives 32. A
  // position outside the picture counts as the nearest pixel on its edge.
  for (const pointer_case& c : std::vector<pointer_case>{
           {at_3x, 0, 0, 0, 0},
           {at_3x, 2, 3, 0, 0},
           {at_3x, 3, 3, 2, 0},
           {at_3x, 3, 4, 2, 1},  // row 1 under the centres from 3.1
           {at_3x, 49, 117, 32, 32},
           {at_3x, 959, 719, 638, 199},
           {at_3x, 2000, 5000, 638, 199},
           {at_3x, -5, -5, 0, 0},
           {letterboxed, 100, 360, 0, 100},     // in the left margin
           {letterboxed, 1200, 360, 638, 100},  // in the right margin
           {letterboxed, 163, 0, 2, 0},
           // 400x300: pixel 2's centre is at column 2.0, pixel 1's at
           // row 1.0, exactly on a source pixel's edge.
           {pixel_rect{0, 0, 400, 300}, 0, 0, 0, 0},
           {pixel_rect{0, 0, 400, 300}, 1, 1, 2, 1},
           {pixel_rect{0, 0, 400, 300}, 2, 2, 4, 1},
           {pixel_rect{0, 0, 400, 300}, 399, 299, 638, 199},
       }) {
    driver_position got = pointer_to_driver(c.picture, c.x, c.y);
    EXPECT_EQ(got.x, c.driver_x) << c.x << "," << c.y;
    EXPECT_EQ(got.y, c.driver_y) << c.x << "," << c.y;
  }
}

// Values step by 7 along a row and by 193, modulo 256, from one row to the next, so a pixel taken
// from a neighbouring column or row is noticed.
std::vector<uint8_t> test_raster() {
  std::vector<uint8_t> raster(SHOWN_PIXELS);
  for (int i = 0; i < SHOWN_PIXELS; ++i) raster[i] = uint8_t(i * 7 + i / 320);
  return raster;
}

// The multiplier is odd, so the 256 entries differ in their low 24 bits and a wrong index shows as
// a wrong colour. The product for 255 carries into the top byte, where the OR still leaves 0xFF.
colour_table test_table() {
  colour_table table;
  for (int i = 0; i < 256; ++i)
    table[i] = 0xFF000000u | uint32_t(i) * 0x010203u;
  return table;
}

TEST(SourceUnderTest, EveryPixelLiesInTheRangeThatShowsItsSource) {
  // Every size a window can have across 320 columns or 200 rows.
  for (int source_size : {320, 200}) {
    for (int size = 1; size <= 4096; ++size) {
      // first_showing also accepts source_size itself and then gives size, which lets the check
      // below use s + 1 for the last source pixel.
      EXPECT_EQ(first_showing(0, size, source_size), 0);
      EXPECT_EQ(first_showing(source_size, size, source_size), size);
      for (int p = 0; p < size; ++p) {
        int s = source_under(p, size, source_size);
        // Exact: the centre p + 1/2 lies in [s, s + 1) source pixels.
        ASSERT_TRUE((2 * p + 1) * source_size >= 2 * s * size &&
                    (2 * p + 1) * source_size < 2 * (s + 1) * size)
            << p << " of " << size;
        // Source pixel s is shown by the half-open range from first_showing(s) to first_showing(s
        // + 1). The range may be empty when the window is smaller than the source: at size 1 the
        // lone pixel shows column 160 of 320.
        ASSERT_TRUE(first_showing(s, size, source_size) <= p &&
                    p < first_showing(s + 1, size, source_size))
            << p << " of " << size;
      }
    }
  }
}

TEST(ScalePictureTest, EveryPixelShowsTheSourcePixelUnderItsCentre) {
  std::vector<uint8_t> raster = test_raster();
  colour_table table = test_table();
  for (auto [width, height] :
       {std::pair{960, 720}, std::pair{320, 240}, std::pair{1001, 751},
        std::pair{400, 300}, std::pair{666, 500}}) {
    std::vector<uint32_t> out(size_t(width) * height + 7, 0);
    int pitch = width + 7;  // rows wider than the picture
    // The pitch counts pixels, not bytes, so the buffer needs pitch * height elements.
    out.resize(size_t(pitch) * height);
    pixel_rect written = scale_picture(raster.data(), table, width, height,
                                       whole_raster(), out.data(), pitch);
    EXPECT_EQ(
        (std::vector<int>{written.x, written.y, written.width, written.height}),
        (std::vector<int>{0, 0, width, height}));
    int wrong = 0;
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < width; ++c) {
        // Row and column are each rounded down before they are combined. At 960x720, r = 4 gives 9
        // * 200 / 1440 = 1 and c = 5 gives 11 * 320 / 1920 = 1, so the source index is 321.
        int source = ((2 * r + 1) * 200 / (2 * height)) * 320 +
                     (2 * c + 1) * 320 / (2 * width);
        if (out[size_t(r) * pitch + c] != table[raster[size_t(source)]])
          ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << width << "x" << height;
  }
}

TEST(ScalePictureTest, ThreeTimesMatchesTheAspectRowsOfTheShots) {
  // zcube-shot --scale 3 --aspect: output row r is source row
  // floor(5 * (2r + 1) / 36).
  std::vector<uint8_t> raster = test_raster();
  colour_table table = test_table();
  std::vector<uint32_t> out(960 * 720);
  scale_picture(raster.data(), table, 960, 720, whole_raster(), out.data(),
                960);
  // A source row fills three or four output rows, and these picks lie on both sides of a step: 3
  // is the last row to show source row 0, 4 and 6 show row 1, and 7 starts row 2. Column 5 lies
  // over source column 1.
  for (int r : {0, 3, 4, 6, 7, 8, 17, 18, 700, 719}) {
    EXPECT_EQ(out[size_t(r) * 960 + 5],
              table[raster[(5 * (2 * r + 1) / 36) * 320 + 1]])
        << r;
  }
}

TEST(ScalePictureTest, ChangedSpansRedrawExactlyTheChangedPixels) {
  std::vector<uint8_t> before = test_raster();
  std::vector<uint8_t> after = before;
  after[10 * 320 + 3] ^= 1;
  after[10 * 320 + 40] ^= 1;
  after[199 * 320 + 319] ^= 1;
  row_spans spans = changed_spans(after.data(), before.data());
  // A row has one span from its first change to its last, so row 10 covers 3 to 40 though only two
  // of its pixels differ.
  EXPECT_EQ(spans[10].first, 3);
  EXPECT_EQ(spans[10].last, 40);
  EXPECT_EQ(spans[199].first, 319);
  EXPECT_EQ(spans[199].last, 319);
  int changed_rows = 0;
  for (const column_span& span : spans) changed_rows += span.last >= span.first;
  EXPECT_EQ(changed_rows, 2);

  // Drawing the changes over the old picture gives the new one.
  colour_table table = test_table();
  for (auto [width, height] : {std::pair{960, 720}, std::pair{1001, 751}}) {
    std::vector<uint32_t> old_picture(size_t(width) * height);
    std::vector<uint32_t> new_picture(size_t(width) * height);
    scale_picture(before.data(), table, width, height, whole_raster(),
                  old_picture.data(), width);
    scale_picture(after.data(), table, width, height, whole_raster(),
                  new_picture.data(), width);
    pixel_rect written = scale_picture(after.data(), table, width, height,
                                       spans, old_picture.data(), width);
    EXPECT_TRUE(old_picture == new_picture) << width << "x" << height;
    // The returned rectangle bounds everything written. At 720 rows it starts at row 36, the first
    // over source row 10, and the changed last pixel of the raster takes it to the bottom right
    // corner.
    EXPECT_EQ(written.y, first_showing(10, height, 200));
    EXPECT_EQ(written.y + written.height, height);
    EXPECT_EQ(written.x + written.width, width);
  }
}

TEST(ScalePictureTest, NothingChangedWritesNothing) {
  std::vector<uint8_t> raster = test_raster();
  row_spans spans = changed_spans(raster.data(), raster.data());
  std::vector<uint32_t> out(960 * 720, 0);
  pixel_rect written = scale_picture(raster.data(), test_table(), 960, 720,
                                     spans, out.data(), 960);
  EXPECT_EQ(written.width, 0);
  // The table's entries have 0xFF in the top byte, so a pixel that is still 0 was not written.
  EXPECT_EQ(std::count(out.begin(), out.end(), 0u), 960 * 720);
}

}  // namespace
