#include "platform/web/page.h"

#include <emscripten.h>

#include <cstdint>

#include "platform/virtual/front_end_hooks.h"
#include "platform/virtual/picture.h"

// The page's side of each call; `zcube` is the page's object.
EM_JS(void, page_write, (const char* text),
      { zcube.write(UTF8ToString(text)); });
EM_JS(void, page_set_mode, (int mode), { zcube.setMode(mode); });
EM_JS(void, page_show_picture, (const uint32_t* rgba, int bytes),
      { zcube.showPicture(HEAPU8.subarray(rgba, rgba + bytes)); });
// The next queued key code, or -1 when none is queued.
EM_JS(int, page_take_key, (), { return zcube.takeKey(); });
// Sleeps until a key is queued, with the page running meanwhile.
EM_ASYNC_JS(void, page_await_key, (), { await zcube.keyQueued(); });
// Driver coordinates and buttons, packed: x | y << 10 | buttons << 20.
EM_JS(int, page_poll_mouse, (), { return zcube.pollMouse(); });
EM_JS(void, page_ended, (), { zcube.ended(); });
// Sleeps until the pointer's next event, with the page running meanwhile:
// 1 then, or 0 at once when the page would rather not rest.
EM_ASYNC_JS(int, page_await_input, (),
            { return (await zcube.inputChanged()) ? 1 : 0; });

static uint32_t picture_rgba[SHOWN_PIXELS];

static void show_picture(const shown_frame& frame) {
  frame_to_colours(frame, rgba_palette(frame), picture_rgba);
  page_show_picture(picture_rgba, int(sizeof picture_rgba));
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
    mouse.move_to(int(packed & 0x3FF), int(packed >> 10 & 0x3FF));
    mouse.current.buttons = uint16_t(packed >> 20 & 7);
  };
  // At rest nothing is computed until the pointer does something: an
  // event wakes the program, however long the wait (the page clock then
  // carries on from now).
  hooks.wait_for_input = [](int64_t) { return page_await_input() != 0; };
  attach_front_end(pc, hooks);
}

void page_program_ended() { page_ended(); }
