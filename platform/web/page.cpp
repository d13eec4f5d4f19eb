#include "platform/web/page.h"

#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/desktop/window_geometry.h"
#include "platform/virtual/front_end_hooks.h"
#include "platform/virtual/picture.h"

// The page's side of each call; `zcube` is the page's object.
EM_JS(void, page_write, (const char* text),
      { zcube.write(UTF8ToString(text)); });
EM_JS(void, page_set_mode, (int mode), { zcube.setMode(mode); });
// The canvas's size in device pixels: width | height << 16.
EM_JS(int, page_picture_size, (), { return zcube.pictureSize(); });
// Draws the rectangle (x, y, w, h) of the `width` x `height` picture.
EM_JS(void, page_show_picture,
      (const uint32_t* rgba, int width, int height, int x, int y, int w, int h),
      {
        zcube.showPicture(HEAPU8.subarray(rgba, rgba + 4 * width * height),
                          width, height, x, y, w, h);
      });
// The next queued key code, or -1 when none is queued.
EM_JS(int, page_take_key, (), { return zcube.takeKey(); });
// Sleeps until a key is queued, with the page running meanwhile.
EM_ASYNC_JS(void, page_await_key, (), { await zcube.keyQueued(); });
// The pointer in device pixels from the canvas's top left, clamped at 0,
// and the buttons, packed: x | y << 13 | buttons << 26.
EM_JS(int, page_poll_mouse, (), { return zcube.pollMouse(); });
EM_JS(void, page_ended, (), { zcube.ended(); });
// Sleeps until the pointer's next event, with the page running meanwhile:
// 1 then, or 0 at once when the page would rather not rest.
EM_ASYNC_JS(int, page_await_input, (),
            { return (await zcube.inputChanged()) ? 1 : 0; });

// The picture as the canvas holds it, and the frame it shows: a frame is
// scaled and drawn only where it differs from the one before, so a cube
// at rest costs a comparison and no drawing.
static std::vector<uint32_t> picture;
static int picture_width, picture_height;
static uint8_t drawn_pixels[SHOWN_PIXELS];
static colour_table drawn_colours;

static pixel_rect canvas_rect() {
  uint32_t size = uint32_t(page_picture_size());
  return {0, 0, int(size & 0xFFFF), int(size >> 16)};
}

static void show_picture(const shown_frame& frame) {
  pixel_rect canvas = canvas_rect();
  int width = canvas.width, height = canvas.height;
  if (width == 0 || height == 0) return;
  colour_table colours = rgba_palette(frame);
  row_spans spans;
  if (width != picture_width || height != picture_height ||
      colours != drawn_colours) {
    picture.assign(size_t(width) * size_t(height), 0);
    picture_width = width;
    picture_height = height;
    drawn_colours = colours;
    spans = whole_raster();
  } else {
    spans = changed_spans(drawn_pixels, frame.pixels.data());
  }
  std::memcpy(drawn_pixels, frame.pixels.data(), SHOWN_PIXELS);
  pixel_rect drawn = scale_picture(frame.pixels.data(), colours, width, height,
                                   spans, picture.data(), width);
  if (drawn.width == 0) return;
  page_show_picture(picture.data(), width, height, drawn.x, drawn.y,
                    drawn.width, drawn.height);
}

static uint16_t read_page_key() {
  int code = page_take_key();
  while (code < 0) {
    page_await_key();
    code = page_take_key();
  }
  return uint16_t(code);
}

void connect_page(virtual_pc& pc) {
  front_end_hooks hooks;
  hooks.console_sink = page_write;
  hooks.key_source = read_page_key;
  hooks.on_mode_set = [](uint8_t mode) { page_set_mode(mode); };
  hooks.on_refresh = show_picture;
  hooks.poll_mouse = [](mouse_device& mouse) {
    uint32_t packed = uint32_t(page_poll_mouse());
    driver_position at = pointer_to_driver(canvas_rect(), int(packed & 0x1FFF),
                                           int(packed >> 13 & 0x1FFF));
    mouse.move_to(at.x, at.y);
    mouse.current.buttons = uint16_t(packed >> 26 & 7);
  };
  // At rest nothing is computed until the pointer does something: an
  // event wakes the program, however long the wait (the page clock then
  // carries on from now).
  hooks.wait_for_input = [](int64_t) { return page_await_input() != 0; };
  attach_front_end(pc, hooks);
}

void page_program_ended() { page_ended(); }
