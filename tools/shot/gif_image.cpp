/*
 * Encodes shown frames as one animated GIF through giflib, whose output goes by way of a callback
 * into an output_file. The first add() calls start(), which opens the encoder and writes the
 * screen, the global colour map and the loop extension; each add() then writes a delay block, an
 * image descriptor and its rows. finish() closes the encoder, and on a run without frames it calls
 * start() itself. Results from giflib go through check(), which sets failed_, and from then on
 * add() and finish() refuse to work.
 */
#include "tools/shot/gif_image.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

// giflib's write callback: UserData is the pointer start() gave to EGifOpen. A count short of
// `length` tells giflib that the write failed.
static int write_bytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* file = static_cast<output_file*>(gif->UserData);
  return file->write(data, size_t(length)) ? length : 0;
}

// GifMakeMapObject copies the array, so a local one will do. The result is null when memory runs
// out; otherwise the caller frees it.
static ColorMapObject* colour_map(const std::array<rgb6, 256>& palette) {
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i].Red = expand_dac_level(palette[i].red);
    colours[i].Green = expand_dac_level(palette[i].green);
    colours[i].Blue = expand_dac_level(palette[i].blue);
  }
  return GifMakeMapObject(256, colours);
}

static bool same_palette(const std::array<rgb6, 256>& a,
                         const std::array<rgb6, 256>& b) {
  return std::memcmp(a.data(), b.data(), sizeof(rgb6) * a.size()) == 0;
}

struct rectangle {
  int left, top, width, height;
};

// The smallest rectangle holding every pixel that differs; one pixel when
// none does, since a frame needs an image to keep its time.
static rectangle changed_area(const shown_frame& before,
                              const shown_frame& after) {
  // The edges start inside out, so the first differing pixel sets all four, and `right` stays -1
  // if there is none. Differences at (10, 5) and (12, 9) give left 10, top 5, width 3, height 5.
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

gif_writer::gif_writer(output_file& file) : file_(file) {}

gif_writer::~gif_writer() {
  // Reached with an encoder only if finish() did not take it. Closing still writes through the
  // callback, so the file must be alive here.
  if (gif_) EGifCloseFile(gif_, nullptr);
}

// A failed write has been reported by the file; anything else giflib
// refuses is for want of memory.
bool gif_writer::check(int result, int error) {
  if (result == GIF_OK) return true;
  if (!failed_ && error != E_GIF_ERR_WRITE_FAILED) file_.fail(ENOMEM);
  failed_ = true;
  return false;
}

bool gif_writer::start(const shown_frame& first) {
  started_ = true;
  first_palette_ = first.palette;
  int error = 0;
  gif_ = EGifOpen(&file_, write_bytes, &error);
  if (!check(gif_ ? GIF_OK : GIF_ERROR, error)) return false;
  EGifSetGifVersion(gif_, true);  // for the delays and the loop

  ColorMapObject* global = colour_map(first_palette_);
  if (!check(global ? GIF_OK : GIF_ERROR, E_GIF_ERR_NOT_ENOUGH_MEM))
    return false;
  bool written =
      check(EGifPutScreenDesc(gif_, SHOWN_WIDTH, SHOWN_HEIGHT, 8, 0, global),
            gif_->Error);
  // giflib keeps its own copy, so the map is freed whether or not the descriptor was written.
  GifFreeMapObject(global);

  // The application extension that makes viewers loop for ever.
  static const GifByteType LOOP_NAME[] = "NETSCAPE2.0";
  // Sub-block number 1, then the loop count as two bytes, low byte first; zero means without end.
  static const GifByteType LOOP_FOR_EVER[] = {1, 0, 0};
  return written &&
         check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE),
               gif_->Error) &&
         check(EGifPutExtensionBlock(gif_, 11, LOOP_NAME), gif_->Error) &&
         check(EGifPutExtensionBlock(gif_, 3, LOOP_FOR_EVER), gif_->Error) &&
         check(EGifPutExtensionTrailer(gif_), gif_->Error);
}

bool gif_writer::add(const shown_frame& frame) {
  if (failed_) return false;
  bool first = !started_;
  if (first && !start(frame)) return false;

  // Both comparisons are needed. With palettes A, B, A the third frame matches the global map, but
  // the picture still shows B's colours, so unchanged indices would look wrong; it is stored
  // whole.
  bool palette_as_before =
      same_palette(frame.palette, first ? frame.palette : previous_.palette) &&
      same_palette(frame.palette, first_palette_);
  rectangle area = !first && palette_as_before
                       ? changed_area(previous_, frame)
                       : rectangle{0, 0, SHOWN_WIDTH, SHOWN_HEIGHT};

  GraphicsControlBlock control{};
  // Later rectangles rely on the earlier picture staying where they do not draw.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = GIF_FRAME_DELAY_CS;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  size_t length = EGifGCBToExtension(&control, extension);
  if (!check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(length),
                              extension),
             gif_->Error))
    return false;

  ColorMapObject* local = nullptr;
  if (!palette_as_before) {
    local = colour_map(frame.palette);
    if (!check(local ? GIF_OK : GIF_ERROR, E_GIF_ERR_NOT_ENOUGH_MEM))
      return false;
  }
  bool written = check(EGifPutImageDesc(gif_, area.left, area.top, area.width,
                                        area.height, false, local),
                       gif_->Error);
  if (local) GifFreeMapObject(local);
  GifPixelType line[SHOWN_WIDTH];
  for (int y = area.top; written && y < area.top + area.height; ++y) {
    const uint8_t* row = frame.pixels.data() + y * SHOWN_WIDTH + area.left;
    std::copy(row, row + area.width, line);
    written = check(EGifPutLine(gif_, line, area.width), gif_->Error);
  }
  // Kept only once all rows are out, since the next rectangle is measured against what the file
  // already shows.
  if (written) previous_ = frame;
  return written;
}

bool gif_writer::finish() {
  if (failed_) return false;
  if (!started_ && !start(shown_frame{})) return false;
  int error = 0;
  GifFileType* gif = gif_;
  // Cleared before closing, so that the destructor cannot close the same encoder again.
  gif_ = nullptr;
  return check(EGifCloseFile(gif, &error), error);
}
