#include "tools/shot/png_image.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>

static void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

static void no_flush(png_structp) {}

// Encoding into memory can fail only for want of memory or a fault here.
static void encoding_failed(png_structp, png_const_charp message) {
  std::fprintf(stderr, "zcube-shot: PNG encoding failed: %s\n", message);
  std::abort();
}

std::vector<uint8_t> encode_png(const shown_frame& frame,
                                const png_layout& layout) {
  const int width = layout.width();
  const int height = layout.height();
  std::vector<uint8_t> pixels(size_t(width) * height);
  for (int r = 0; r < height; ++r) {
    const uint8_t* source =
        frame.pixels.data() + layout.source_row(r) * SHOWN_WIDTH;
    uint8_t* row = pixels.data() + size_t(r) * width;
    for (int c = 0; c < width; ++c) row[c] = source[layout.source_column(c)];
  }
  std::vector<png_bytep> rows(height);
  for (int r = 0; r < height; ++r) rows[r] = pixels.data() + size_t(r) * width;

  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i].red = expand_dac_level(frame.palette[i].red);
    palette[i].green = expand_dac_level(frame.palette[i].green);
    palette[i].blue = expand_dac_level(frame.palette[i].blue);
  }

  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr,
                                            encoding_failed, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) encoding_failed(png, "out of memory");
  png_set_write_fn(png, &out, append_bytes, no_flush);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 256);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}
