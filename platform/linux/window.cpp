#include "platform/linux/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/linux/x11_picture.h"
#include "platform/virtual/picture.h"

constexpr int DEFAULT_SCALE = 3;
constexpr int PICTURE_WIDTH = 320;  // square pixels, 4:3
constexpr int PICTURE_HEIGHT = 240;

static SDL_Window* window = nullptr;
// The X server scales the picture (x11_picture.h); elsewhere it is drawn
// here at the window's size.
static bool server_scaling = false;
static bool server_scaling_allowed = true;
// Where the window's pixels are in another format than 32-bit true colour,
// the picture is made here and converted by SDL.
static SDL_Surface* scratch = nullptr;
static uint16_t pressed_since_poll = 0;
static bool close_asked = false;
static int64_t frames_presented = 0;

// What the window shows now, to redraw only what a refresh changes.
static bool window_stale = true;
static std::vector<uint8_t> shown_indices;
static std::array<uint32_t, 256> shown_table;

static std::vector<int> source_columns;

pixel_rect fit_picture(int window_width, int window_height) {
  pixel_rect area;
  if (int64_t(window_width) * 3 >= int64_t(window_height) * 4) {
    area.height = window_height;
    area.width = int(int64_t(window_height) * 4 / 3);
  } else {
    area.width = window_width;
    area.height = int(int64_t(window_width) * 3 / 4);
  }
  area.x = (window_width - area.width) / 2;
  area.y = (window_height - area.height) / 2;
  return area;
}

driver_position pointer_to_driver(const pixel_rect& picture, int x, int y) {
  int column = 0, row = 0;
  if (picture.width > 0 && x > picture.x) {
    column = int(int64_t(x - picture.x) * SHOWN_WIDTH / picture.width);
  }
  if (picture.height > 0 && y > picture.y) {
    row = int(int64_t(y - picture.y) * SHOWN_HEIGHT / picture.height);
  }
  column = std::clamp(column, 0, SHOWN_WIDTH - 1);
  row = std::clamp(row, 0, SHOWN_HEIGHT - 1);
  return {uint16_t(column * 2), uint16_t(row)};
}

static int source_row(int r, int height) {
  return int(int64_t(r) * SHOWN_HEIGHT / height);
}

// The first of `size` picture pixels whose source index is `source` or
// more, with `source_size` source pixels across.
static int first_showing(int source, int size, int source_size) {
  return int((int64_t(source) * size + source_size - 1) / source_size);
}

row_spans whole_raster() {
  row_spans spans;
  spans.fill({0, SHOWN_WIDTH - 1});
  return spans;
}

row_spans changed_spans(const uint8_t* a, const uint8_t* b) {
  row_spans spans;
  for (int y = 0; y < SHOWN_HEIGHT; ++y) {
    const uint8_t* row_a = a + y * SHOWN_WIDTH;
    const uint8_t* row_b = b + y * SHOWN_WIDTH;
    spans[size_t(y)] = {0, -1};
    if (std::memcmp(row_a, row_b, SHOWN_WIDTH) == 0) continue;
    int first = 0;
    while (row_a[first] == row_b[first]) ++first;
    int last = SHOWN_WIDTH - 1;
    while (row_a[last] == row_b[last]) --last;
    spans[size_t(y)] = {int16_t(first), int16_t(last)};
  }
  return spans;
}

pixel_rect scale_picture(const uint8_t* indices,
                         const std::array<uint32_t, 256>& table, int width,
                         int height, const row_spans& spans, uint32_t* out,
                         int pitch_pixels) {
  if (int(source_columns.size()) != width) {
    source_columns.resize(size_t(width));
    for (int c = 0; c < width; ++c) {
      source_columns[size_t(c)] = int(int64_t(c) * SHOWN_WIDTH / width);
    }
  }
  // One source row at a time, scaled once here and put into every picture
  // row that shows it.
  static std::vector<uint32_t> scaled_row;
  scaled_row.resize(size_t(width));
  int left = width, right = 0, top = height, bottom = 0;
  int made_source = -1;
  for (int r = 0; r < height; ++r) {
    int source = source_row(r, height);
    const column_span& span = spans[size_t(source)];
    if (span.last < span.first) continue;
    int x0 = first_showing(span.first, width, SHOWN_WIDTH);
    int x1 = first_showing(span.last + 1, width, SHOWN_WIDTH);
    if (source != made_source) {
      const uint8_t* from = indices + source * SHOWN_WIDTH;
      for (int c = x0; c < x1; ++c) {
        scaled_row[size_t(c)] = table[from[source_columns[size_t(c)]]];
      }
      made_source = source;
    }
    std::memcpy(out + int64_t(r) * pitch_pixels + x0, scaled_row.data() + x0,
                size_t(x1 - x0) * sizeof(uint32_t));
    left = std::min(left, x0);
    right = std::max(right, x1);
    top = std::min(top, r);
    bottom = r + 1;
  }
  if (right <= left) return {0, 0, 0, 0};
  return {left, top, right - left, bottom - top};
}

bool start_video(std::string& reason) {
  // The program's own handlers end the run on SIGINT and SIGTERM.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Where the X server does not scale the picture, it is drawn straight
  // into the window's own pixels, not through an OpenGL texture, which on
  // a machine without a graphics card would start a software OpenGL with
  // a thread per core. Only a default: SDL_FRAMEBUFFER_ACCELERATION in the
  // environment still chooses otherwise.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
  return true;
}

void stop_video() {
  close_window();
  SDL_Quit();
}

bool open_window(std::string& reason) {
  if (window) return true;
  window =
      SDL_CreateWindow("zcube", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       PICTURE_WIDTH * DEFAULT_SCALE,
                       PICTURE_HEIGHT * DEFAULT_SCALE, SDL_WINDOW_RESIZABLE);
  if (!window) {
    reason = SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window, PICTURE_WIDTH, PICTURE_HEIGHT);
  server_scaling = server_scaling_allowed && start_x11_picture(window);
  pressed_since_poll = 0;
  close_asked = false;
  frames_presented = 0;
  window_stale = true;
  return true;
}

void close_window() {
  if (scratch) SDL_FreeSurface(scratch);
  scratch = nullptr;
  if (!window) return;
  stop_x11_picture();
  server_scaling = false;
  SDL_DestroyWindow(window);
  window = nullptr;
  SDL_PumpEvents();  // lets the window go from the screen now
}

static bool is_true_colour(const SDL_PixelFormat* format) {
  return format->BytesPerPixel == 4;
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
                               const std::array<uint32_t, 256>& table,
                               bool& whole) {
  whole = window_stale || table != shown_table ||
          shown_indices.size() != frame.pixels.size();
  return whole ? whole_raster()
               : changed_spans(frame.pixels.data(), shown_indices.data());
}

// Remembers what the window shows now.
static void note_shown(const shown_frame& frame,
                       const std::array<uint32_t, 256>& table) {
  shown_indices = frame.pixels;
  shown_table = table;
  window_stale = false;
  ++frames_presented;
}

// The server scales: the frame goes to it at 320x200.
static void show_scaled_by_server(const shown_frame& frame) {
  std::array<uint32_t, 256> table = argb_palette(frame);
  for (uint32_t& colour : table) {
    colour =
        x11_pixel(uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour));
  }
  int width = 0, height = 0;
  SDL_GetWindowSize(window, &width, &height);
  pixel_rect picture = fit_picture(width, height);
  if (picture.width <= 0 || picture.height <= 0) return;
  bool whole = false;
  row_spans spans = spans_to_draw(frame, table, whole);
  if (!whole) {
    bool changed = false;
    for (const column_span& span : spans) changed |= span.last >= span.first;
    if (!changed) return;  // the window already shows it
  }
  show_x11_picture(frame.pixels.data(), table, spans, whole, picture, width,
                   height);
  note_shown(frame, table);
}

void show_picture(const shown_frame& frame) {
  if (!window) return;
  if (server_scaling) {
    show_scaled_by_server(frame);
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) return;
  SDL_Surface* target = drawing_surface(surface);
  if (!target) return;

  std::array<uint32_t, 256> table = argb_palette(frame);
  if (target == surface) {
    for (uint32_t& colour : table) {
      colour = SDL_MapRGB(surface->format, uint8_t(colour >> 16),
                          uint8_t(colour >> 8), uint8_t(colour));
    }
  }
  pixel_rect picture = fit_picture(surface->w, surface->h);
  if (picture.width <= 0 || picture.height <= 0) return;

  bool whole = false;
  row_spans spans = spans_to_draw(frame, table, whole);

  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
  if (whole) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  uint32_t* pixels = static_cast<uint32_t*>(target->pixels);
  int pitch = target->pitch / 4;
  pixel_rect part = scale_picture(
      frame.pixels.data(), table, picture.width, picture.height, spans,
      pixels + int64_t(picture.y) * pitch + picture.x, pitch);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  if (!whole && part.width <= 0) return;  // the window already shows it

  SDL_Rect changed = {0, 0, surface->w, surface->h};
  if (!whole) {
    changed = {picture.x + part.x, picture.y + part.y, part.width, part.height};
  }
  if (target != surface) SDL_BlitSurface(target, &changed, surface, &changed);
  SDL_UpdateWindowSurfaceRects(window, &changed, 1);
  note_shown(frame, table);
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

window_input poll_window() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        close_asked = true;
        break;
      case SDL_WINDOWEVENT:
        handle_window_event(event.window);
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
  window_input input{{0, 0}, 0, close_asked};
  int x = 0, y = 0;
  uint32_t held = SDL_GetMouseState(&x, &y);
  input.buttons = uint16_t(driver_buttons(held) | pressed_since_poll);
  pressed_since_poll = 0;
  if (window) {
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    input.position = pointer_to_driver(fit_picture(width, height), x, y);
  }
  return input;
}

void allow_server_scaling(bool allowed) { server_scaling_allowed = allowed; }

int64_t presented_frames() { return frames_presented; }
