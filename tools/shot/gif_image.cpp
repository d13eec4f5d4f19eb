#include "tools/shot/gif_image.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Encoding into memory can fail only for want of memory or a fault here.
static void check(int result, int error, const char* step) {
  if (result == GIF_OK) return;
  std::fprintf(stderr, "zcube-shot: GIF encoding failed at %s: %s\n", step,
               GifErrorString(error));
  std::abort();
}

static int append_bytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

static ColorMapObject* colour_map(const shown_frame& frame) {
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i].Red = expand_dac_level(frame.palette[i].red);
    colours[i].Green = expand_dac_level(frame.palette[i].green);
    colours[i].Blue = expand_dac_level(frame.palette[i].blue);
  }
  ColorMapObject* map = GifMakeMapObject(256, colours);
  if (!map) check(GIF_ERROR, E_GIF_ERR_NOT_ENOUGH_MEM, "the colour map");
  return map;
}

static bool same_palette(const shown_frame& a, const shown_frame& b) {
  return std::memcmp(a.palette.data(), b.palette.data(),
                     sizeof(rgb6) * a.palette.size()) == 0;
}

struct rectangle {
  int left, top, width, height;
};

// The smallest rectangle holding every pixel that differs; one pixel when
// none does, since a frame needs an image to keep its time.
static rectangle changed_area(const shown_frame& before,
                              const shown_frame& after) {
  int left = SHOWN_WIDTH, right = -1, top = SHOWN_HEIGHT, bottom = -1;
  for (int y = 0; y < SHOWN_HEIGHT; ++y)
    for (int x = 0; x < SHOWN_WIDTH; ++x)
      if (before.pixels[y * SHOWN_WIDTH + x] !=
          after.pixels[y * SHOWN_WIDTH + x]) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return {0, 0, 1, 1};
  return {left, top, right - left + 1, bottom - top + 1};
}

std::vector<uint8_t> encode_gif(const std::vector<shown_frame>& frames) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, append_bytes, &error);
  if (!gif) check(GIF_ERROR, error, "the start");
  EGifSetGifVersion(gif, true);  // for the delays and the loop

  ColorMapObject* global =
      colour_map(frames.empty() ? shown_frame{} : frames[0]);
  check(EGifPutScreenDesc(gif, SHOWN_WIDTH, SHOWN_HEIGHT, 8, 0, global),
        gif->Error, "the screen");

  // The application extension that makes viewers loop for ever.
  static const GifByteType LOOP_NAME[] = "NETSCAPE2.0";
  static const GifByteType LOOP_FOR_EVER[] = {1, 0, 0};
  check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), gif->Error,
        "the loop");
  check(EGifPutExtensionBlock(gif, 11, LOOP_NAME), gif->Error, "the loop");
  check(EGifPutExtensionBlock(gif, 3, LOOP_FOR_EVER), gif->Error, "the loop");
  check(EGifPutExtensionTrailer(gif), gif->Error, "the loop");

  std::vector<GifPixelType> line(SHOWN_WIDTH);
  for (size_t f = 0; f < frames.size(); ++f) {
    const shown_frame& frame = frames[f];
    bool palette_as_before =
        same_palette(frame, f == 0 ? frames[0] : frames[f - 1]) &&
        same_palette(frame, frames[0]);
    rectangle area = f > 0 && palette_as_before
                         ? changed_area(frames[f - 1], frame)
                         : rectangle{0, 0, SHOWN_WIDTH, SHOWN_HEIGHT};

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = GIF_FRAME_DELAY_CS;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    size_t length = EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension),
          gif->Error, "a frame's delay");

    ColorMapObject* local = palette_as_before ? nullptr : colour_map(frame);
    check(EGifPutImageDesc(gif, area.left, area.top, area.width, area.height,
                           false, local),
          gif->Error, "a frame");
    for (int y = area.top; y < area.top + area.height; ++y) {
      const uint8_t* row = frame.pixels.data() + y * SHOWN_WIDTH + area.left;
      std::copy(row, row + area.width, line.begin());
      check(EGifPutLine(gif, line.data(), area.width), gif->Error,
            "a frame's pixels");
    }
    if (local) GifFreeMapObject(local);
  }
  GifFreeMapObject(global);
  check(EGifCloseFile(gif, &error), error, "the end");
  return out;
}
