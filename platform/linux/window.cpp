#include "platform/linux/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/linux/wayland_window.h"
#include "platform/linux/window_renderer.h"
#include "platform/linux/x11_window.h"
#include "platform/virtual/picture.h"

static SDL_Window* window = nullptr;
// Where the window's pixels are in another format than 32-bit true colour,
// the picture is made here and converted by SDL.
static SDL_Surface* scratch = nullptr;
static uint16_t pressed_since_poll = 0;
static bool close_asked = false;
static bool on_x11 = false;      // x11_window.h
static bool on_wayland = false;  // wayland_window.h
// How the picture reaches the window, by the video driver that SDL started:
// into the window's own pixels where the driver has them (X11), in buffers
// of the program's own on Wayland (wayland_window.h), else through an SDL
// renderer (window_renderer.h).
enum class presentation { window_pixels, wayland_buffers, renderer };
static bool x11_driver = false;
static presentation path = presentation::window_pixels;
static bool window_failed = false;
static int64_t frames_presented = 0;
static int pointer_x = 0, pointer_y = 0;
static bool pointer_over_window = false;

// What the window shows now, to redraw only what a refresh changes.
static bool window_stale = true;
static std::vector<uint8_t> shown_indices;
static colour_table shown_table;

bool start_video(std::string& reason) {
  // The program's own handlers end the run on the stop signals.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Every press of a button over the window reaches the mouse driver, as
  // on the PC, also the one that gives the window the focus.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Without a display SDL would settle for its offscreen driver, whose
  // windows nobody sees: offer it only the drivers that show a window.
  // SDL_VIDEODRIVER in the environment still overrides this.
  std::string shown_on_screen;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    std::string name = SDL_GetVideoDriver(i);
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    if (!shown_on_screen.empty()) shown_on_screen += ",";
    shown_on_screen += name;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, shown_on_screen.c_str());
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    reason = SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  x11_driver = driver && std::strcmp(driver, "x11") == 0;
  if (x11_driver) {
    // On X11 the picture is drawn straight into the window's own pixels, not
    // through an OpenGL texture, which on a machine without a graphics card
    // would start a software OpenGL with a thread per core. Only a default:
    // SDL_FRAMEBUFFER_ACCELERATION in the environment still chooses
    // otherwise.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    watch_x11_connection();
  }
  // Where motion events still come (not X11), the position is taken from
  // SDL's mouse state all the same: they need not be queued.
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  return true;
}

void stop_video() {
  close_window();
  finish_x11();
  SDL_Quit();
}

// 960x720, or on a screen too small for that the largest 4:3 size that
// fits, so that no part of the picture starts off the screen.
static void first_size(int& width, int& height) {
  window_size size = first_window_size(PICTURE_WIDTH * DEFAULT_SCALE,
                                       PICTURE_HEIGHT * DEFAULT_SCALE, {}, 100);
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    size = first_window_size(usable.w, usable.h, {}, 100);
  }
  width = size.width;
  height = size.height;
}

static bool is_true_colour(const SDL_PixelFormat* format) {
  return format->BytesPerPixel == 4;
}

// Whether the window's own pixels can show the picture's colours: 15 bits
// or more of direct colour. Through a palette or in fewer bits the picture
// would be wrong.
static bool check_window_pixels(std::string& error) {
  uint32_t format = SDL_GetWindowPixelFormat(window);
  if (format == SDL_PIXELFORMAT_UNKNOWN || SDL_ISPIXELFORMAT_INDEXED(format) ||
      SDL_BITSPERPIXEL(format) < 15) {
    error =
        "cannot show the picture on this display: its pixels are not true "
        "colour of 15 bits or more";
    int depth = on_x11 ? x11_depth() : 0;
    if (depth > 0) error += " (it has " + std::to_string(depth) + " bits)";
    return false;
  }
  if (!SDL_GetWindowSurface(window)) {
    error = "cannot show the picture: ";
    error += *SDL_GetError() ? SDL_GetError() : "the window has no pixels";
    return false;
  }
  return true;
}

bool open_window(std::string& error) {
  if (window) return true;
  int width = 0, height = 0;
  first_size(width, height);
  window =
      SDL_CreateWindow("zcube", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       width, height, SDL_WINDOW_RESIZABLE);
  if (!window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window, std::min(width, PICTURE_WIDTH),
                           std::min(height, PICTURE_HEIGHT));
  on_x11 = start_x11_window(window);
  window_failed = false;
  pressed_since_poll = 0;
  close_asked = false;
  frames_presented = 0;
  window_stale = true;
  std::string reason;
  bool can_show = true;
  if (x11_driver) {
    path = presentation::window_pixels;
    can_show = check_window_pixels(error);
  } else if ((on_wayland = start_wayland_window(window, reason))) {
    path = presentation::wayland_buffers;
  } else if (!reason.empty() || !open_renderer(window, reason)) {
    error = "cannot show the picture: " + reason;
    can_show = false;
  } else {
    path = presentation::renderer;
  }
  if (!can_show) close_window();
  return can_show;
}

void close_window() {
  if (scratch) SDL_FreeSurface(scratch);
  scratch = nullptr;
  close_renderer();
  if (!window) return;
  stop_x11_window();
  stop_wayland_window();
  on_x11 = false;
  on_wayland = false;
  SDL_DestroyWindow(window);
  window = nullptr;
  SDL_PumpEvents();  // lets the window go from the screen now
}

// A display error ends the run: said once, as `zcube: ...`.
static void report_failure(const char* what, const std::string& reason) {
  if (window_failed) return;
  std::fprintf(stderr, "zcube: %s: %s\n", what, reason.c_str());
  window_failed = true;
}

// The picture's pixels are made in a surface of the window's own format
// when it is 32-bit, else in a true-colour surface of the window's size.
static SDL_Surface* drawing_surface(SDL_Surface* window_surface) {
  if (is_true_colour(window_surface->format)) return window_surface;
  if (scratch &&
      (scratch->w != window_surface->w || scratch->h != window_surface->h)) {
    SDL_FreeSurface(scratch);
    scratch = nullptr;
  }
  if (!scratch) {
    scratch = SDL_CreateRGBSurfaceWithFormat(
        0, window_surface->w, window_surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
  }
  return scratch;
}

// What of the picture is to be drawn: all of it when the window or the
// colours changed since the last picture shown (`whole`), else each row's
// changed columns.
static row_spans spans_to_draw(const shown_frame& frame,
                               const colour_table& table, bool& whole) {
  whole = window_stale || table != shown_table ||
          shown_indices.size() != frame.pixels.size();
  return whole ? whole_raster()
               : changed_spans(frame.pixels.data(), shown_indices.data());
}

// Remembers what the window shows now.
static void note_shown(const shown_frame& frame, const colour_table& table) {
  shown_indices = frame.pixels;
  shown_table = table;
  window_stale = false;
  ++frames_presented;
}

// Into the window's own pixels (X11).
static bool show_in_window_pixels(const shown_frame& frame,
                                  std::string& reason) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  SDL_Surface* target = surface ? drawing_surface(surface) : nullptr;
  if (!target) {
    reason = *SDL_GetError() ? SDL_GetError() : "the window has no pixels";
    return false;
  }

  colour_table table = argb_palette(frame);
  if (target == surface) {
    for (uint32_t& colour : table) {
      colour = SDL_MapRGB(surface->format, uint8_t(colour >> 16),
                          uint8_t(colour >> 8), uint8_t(colour));
    }
  }
  pixel_rect picture = fit_picture(surface->w, surface->h);
  if (picture.width <= 0 || picture.height <= 0) return true;

  bool whole = false;
  row_spans spans = spans_to_draw(frame, table, whole);

  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
    reason = SDL_GetError();
    return false;
  }
  if (whole) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  uint32_t* pixels = static_cast<uint32_t*>(target->pixels);
  int pitch = target->pitch / 4;
  pixel_rect part = scale_picture(
      frame.pixels.data(), table, picture.width, picture.height, spans,
      pixels + int64_t(picture.y) * pitch + picture.x, pitch);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (!whole && part.width <= 0) return true;  // the window already shows it

  SDL_Rect changed = {0, 0, surface->w, surface->h};
  if (!whole) {
    changed = {picture.x + part.x, picture.y + part.y, part.width, part.height};
  }
  if ((target != surface &&
       SDL_BlitSurface(target, &changed, surface, &changed) != 0) ||
      SDL_UpdateWindowSurfaceRects(window, &changed, 1) != 0) {
    reason = SDL_GetError();
    return false;
  }
  note_shown(frame, table);
  return true;
}

// Through the renderer (any other driver without window pixels).
static bool show_through_renderer(const shown_frame& frame,
                                  std::string& reason) {
  int width = 0, height = 0;
  if (!renderer_output_size(width, height, reason)) return false;
  pixel_rect picture = fit_picture(width, height);
  if (picture.width <= 0 || picture.height <= 0) return true;
  bool fresh = false;
  uint32_t* pixels = renderer_picture(picture.width, picture.height, fresh);
  if (fresh) window_stale = true;

  colour_table table = argb_palette(frame);
  bool whole = false;
  row_spans spans = spans_to_draw(frame, table, whole);
  pixel_rect part = scale_picture(frame.pixels.data(), table, picture.width,
                                  picture.height, spans, pixels, picture.width);
  if (!whole && part.width <= 0) return true;  // the window already shows it
  if (!present_renderer(picture, part, reason)) return false;
  note_shown(frame, table);
  return true;
}

// In the program's own buffers (Wayland), which tell themselves what
// changed; a frame that finds no buffer free is given at a later refresh.
static bool show_in_wayland_buffers(const shown_frame& frame,
                                    std::string& reason) {
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  colour_table table = argb_palette(frame);
  bool presented = false;
  if (!present_wayland(frame.pixels.data(), table, width, height, presented,
                       reason)) {
    return false;
  }
  if (presented) note_shown(frame, table);
  return true;
}

void show_picture(const shown_frame& frame) {
  if (!window || window_failed) return;
  std::string reason;
  bool shown = true;
  switch (path) {
    case presentation::window_pixels:
      shown = show_in_window_pixels(frame, reason);
      break;
    case presentation::wayland_buffers:
      shown = show_in_wayland_buffers(frame, reason);
      break;
    case presentation::renderer:
      shown = show_through_renderer(frame, reason);
      break;
  }
  if (!shown) report_failure("cannot show the picture", reason);
}

static uint16_t driver_buttons(uint32_t sdl_buttons) {
  uint16_t buttons = 0;
  if (sdl_buttons & SDL_BUTTON_LMASK) buttons |= 1;
  if (sdl_buttons & SDL_BUTTON_RMASK) buttons |= 2;
  if (sdl_buttons & SDL_BUTTON_MMASK) buttons |= 4;
  return buttons;
}

static void toggle_fullscreen() {
  bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  window_stale = true;
}

static void handle_window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      close_asked = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      window_stale = true;  // drawn whole at the next refresh
      break;
    default:
      break;
  }
}

// Enough for any person's clicks and keys in a frame; a flood of events
// costs at most this many.
constexpr int MAX_EVENTS_PER_POLL = 64;

window_input poll_window() {
  SDL_Event event;
  for (int handled = 0; handled < MAX_EVENTS_PER_POLL && SDL_PollEvent(&event);
       ++handled) {
    switch (event.type) {
      case SDL_QUIT:
        close_asked = true;
        break;
      case SDL_WINDOWEVENT:
        handle_window_event(event.window);
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        forget_renderer_texture();  // sent again, whole
        window_stale = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        pressed_since_poll |= driver_buttons(SDL_BUTTON(event.button.button));
        break;
      case SDL_KEYDOWN: {
        SDL_Keycode key = event.key.keysym.sym;
        bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
        if (window && enter && (event.key.keysym.mod & KMOD_ALT) &&
            !event.key.repeat) {
          toggle_fullscreen();
        }
        break;
      }
      default:
        break;
    }
  }
  int x = 0, y = 0;
  uint32_t held = SDL_GetMouseState(&x, &y);
  if (on_x11 && !x11_pointer(x, y)) {
    x = pointer_x;  // on another screen: where it was last seen
    y = pointer_y;
  }
  pointer_x = x;
  pointer_y = y;
  if (on_x11 && !window_failed) {
    std::string reason;
    switch (x11_window_state(reason)) {
      case x11_state::fine:
        break;
      case x11_state::window_gone:
        close_asked = true;
        break;
      case x11_state::failed:
        report_failure("the display reported an error", reason);
        break;
    }
  }
  std::string lost;
  if (on_wayland && wayland_connection_lost(lost)) {
    report_failure("the display reported an error", lost);
  }
  window_input input{{0, 0}, 0, close_asked, window_failed};
  input.buttons = uint16_t(driver_buttons(held) | pressed_since_poll);
  pressed_since_poll = 0;
  pointer_over_window = false;
  if (window) {
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    input.position = pointer_to_driver(fit_picture(width, height), x, y);
    pointer_over_window = x >= 0 && y >= 0 && x < width && y < height;
  }
  return input;
}

// Over the window the pointer's moves wake a wait; a stop signal or an
// error of the display is noticed within this.
constexpr int LONGEST_WAIT_MS = 250;

void wait_for_window_event(int timeout_ms) {
  // Outside the window only a question tells where the pointer is.
  if (pointer_over_window) timeout_ms = LONGEST_WAIT_MS;
  if (on_x11 && x11_wait_for_event(timeout_ms)) return;
  SDL_EventState(SDL_MOUSEMOTION, SDL_ENABLE);
  SDL_WaitEventTimeout(nullptr, timeout_ms);
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);  // and drops those queued
}

int64_t presented_frames() { return frames_presented; }
