/*
 * Turns a shown frame into the bytes of a palette PNG, entirely in memory. encode_png enlarges the
 * frame by picking source pixels and encode_icon_png shrinks its middle by averaging; both build a
 * block of colour indexes and pass it to encode_indexed. That function sets up the palette and row
 * pointers, and write_png drives libpng, which sends its output through append_bytes. Errors
 * inside libpng come back as a long jump to write_png, so objects with destructors are kept out of
 * the frames it crosses.
 */
#include "tools/shot/png_image.h"

#include <png.h>

#include <new>

// The exception is caught here so that it can't travel through libpng's C code. png_error is
// called only after the handler has ended, because its long jump must not leave a catch block
// halfway.
static void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  bool full = false;
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    full = true;
  }
  if (full) png_error(png, "out of memory");
}

static void no_flush(png_structp) {}

// Encoding into memory fails only for want of memory; the caller says so.
static void encoding_failed(png_structp png, png_const_charp) {
  // libpng requires an error handler not to return; this lands at the setjmp in write_png, which
  // then returns false.
  png_longjmp(png, 1);
}

// Only plain data lives in this frame, so libpng may jump out of it.
static bool write_png(png_structp png, png_infop info, int width, int height,
                      png_colorp palette, png_bytepp rows,
                      std::vector<uint8_t>* out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, append_bytes, no_flush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // With all 256 entries present, every value a pixel byte can hold is a valid index.
  png_set_PLTE(png, info, palette, 256);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

// Indexed pixels, `width` to a row, with the frame's palette.
static bool encode_indexed(const shown_frame& frame, int width, int height,
                           std::vector<uint8_t>& pixels,
                           std::vector<uint8_t>& out) {
  std::vector<png_bytep> rows;
  try {
    rows.resize(size_t(height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int r = 0; r < height; ++r) rows[r] = pixels.data() + size_t(r) * width;

  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i].red = expand_dac_level(frame.palette[i].red);
    palette[i].green = expand_dac_level(frame.palette[i].green);
    palette[i].blue = expand_dac_level(frame.palette[i].blue);
  }

  // Bytes are appended from here on, so earlier contents must go first. After a failure `out` may
  // hold part of a file.
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr,
                                            encoding_failed, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  bool written =
      info && write_png(png, info, width, height, palette, rows.data(), &out);
  png_destroy_write_struct(&png, &info);
  return written;
}

bool encode_png(const shown_frame& frame, const png_layout& layout,
                std::vector<uint8_t>& out) {
  const int width = layout.width();
  const int height = layout.height();
  std::vector<uint8_t> pixels;
  try {
    pixels.resize(size_t(width) * height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int r = 0; r < height; ++r) {
    // At scale 1 with aspect, output rows 2 and 3 both show source row 2 (5 * 200 / 480 and 7 *
    // 200 / 480), and the last row, 239, shows 479 * 200 / 480 = 199.
    const uint8_t* source =
        frame.pixels.data() + layout.source_row(r) * SHOWN_WIDTH;
    uint8_t* row = pixels.data() + size_t(r) * width;
    for (int c = 0; c < width; ++c) row[c] = source[layout.source_column(c)];
  }
  return encode_indexed(frame, width, height, pixels, out);
}

constexpr int ICON_SOURCE_LEFT = 40;   // (320 - 240) / 2
constexpr int ICON_SOURCE_SIDE = 240;  // 4:3 units: 240 columns, 200 rows
constexpr int ICON_POINTS = 16;        // points per icon pixel, each way

bool encode_icon_png(const shown_frame& frame, int side,
                     std::vector<uint8_t>& out) {
  std::vector<uint8_t> pixels;
  try {
    pixels.resize(size_t(side) * side);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Point p of 16 * side across lies at (p + 1/2) / (16 * side) of the
  // square: source column 40 + that * 240, source row that * 200.
  const int points = ICON_POINTS * side;
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      int sum = 0;
      for (int i = 0; i < ICON_POINTS; ++i) {
        // Doubling both sides keeps the half point in whole numbers. For side 16 there are 256
        // points each way: the first gives row 0 and column 40, the last row 511 * 200 / 512 = 199
        // and column 40 + 239 = 279, so reads stay inside the frame.
        int row = (2 * (r * ICON_POINTS + i) + 1) * SHOWN_HEIGHT / (2 * points);
        const uint8_t* source = frame.pixels.data() + row * SHOWN_WIDTH;
        for (int j = 0; j < ICON_POINTS; ++j) {
          int column = ICON_SOURCE_LEFT + (2 * (c * ICON_POINTS + j) + 1) *
                                              ICON_SOURCE_SIDE / (2 * points);
          sum += source[column];
        }
      }
      constexpr int COUNT = ICON_POINTS * ICON_POINTS;
      // Adding half the count rounds to nearest. The largest sum, 256 * 255 = 65280, still gives
      // 255 and fits the byte.
      pixels[size_t(r) * side + c] = uint8_t((sum + COUNT / 2) / COUNT);
    }
  }
  return encode_indexed(frame, side, side, pixels, out);
}
