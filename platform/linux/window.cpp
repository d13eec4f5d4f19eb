#include "platform/linux/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/desktop/shown_picture.h"
#include "platform/linux/wayland_window.h"
#include "platform/linux/window_pixels.h"
#include "platform/linux/window_renderer.h"
#include "platform/linux/x11_window.h"
#include "platform/virtual/picture.h"

// How the picture reaches the window, by the video driver that SDL started:
// into the window's own pixels on X11 (window_pixels.h), through an SDL
// renderer on X11 where the user asked for SDL's accelerated drawing, in
// buffers of the program's own on Wayland (wayland_window.h), else through
// an SDL renderer (window_renderer.h). On X11 the pointer, the errors and
// the wait are x11_window.h's.
enum class presentation { x11_pixels, x11_renderer, wayland_buffers, renderer };

// The video driver's path, chosen at start_video.
static presentation path = presentation::renderer;
// Open from mode 13h to text mode.
static SDL_Window* window = nullptr;
// Buttons pressed since the last poll, so that a short click still counts.
static uint16_t pressed_since_poll = 0;
// The window's close button was used or the window was destroyed.
static bool close_asked = false;
// A failure of the window or the display has been printed; it ends the run.
static bool failure_reported = false;
// Refreshes that changed the window since it opened (presented_frames).
static int64_t frames_presented = 0;
// Where the pointer was last seen, for a poll that cannot see it.
static int pointer_x = 0, pointer_y = 0;
// At the last poll: the pointer over the window, whose moves wake a wait.
static bool pointer_over_window = false;
// Alt+Enter without a window manager, which would make the window fill the
// screen: the window is moved and sized by the program, and put back here.
static bool full_by_hand = false;
static SDL_Rect before_full_screen{};

// What the window shows now, to redraw only what a refresh changes.
static shown_picture showing;
// A refresh whose picture could not be given yet (Wayland, all buffers in
// use): it is given at the next refresh.
static bool frame_held_back = false;

static bool on_x11() {
  return path == presentation::x11_pixels || path == presentation::x11_renderer;
}

// Whether `value` of a boolean SDL hint means yes.
static bool hint_says_yes(const char* value) {
  return value && *value && std::strcmp(value, "0") != 0 &&
         SDL_strcasecmp(value, "false") != 0;
}

// The drivers SDL offers that show no window at all.
static bool shows_no_window(const char* driver) {
  return std::strcmp(driver, "offscreen") == 0 ||
         std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0;
}

bool start_video(std::string& reason) {
  // The program's own handlers end the run on the stop signals.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Every press of a button over the window reaches the mouse driver, as
  // on the PC, also the one that gives the window the focus.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Without a display SDL would settle for its offscreen driver, whose
  // windows nobody sees: offer it only the drivers that show a window. In
  // a Wayland session (with Xwayland's DISPLAY set too) Wayland comes
  // first, where the compositor takes the picture at its own scale.
  // SDL_VIDEODRIVER in the environment still overrides this.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  bool wayland_session = wayland && *wayland;
  std::string shown_on_screen;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    std::string name = SDL_GetVideoDriver(i);
    if (shows_no_window(name.c_str())) continue;
    if (wayland_session && name == "wayland") {
      shown_on_screen =
          shown_on_screen.empty() ? name : name + "," + shown_on_screen;
      continue;
    }
    if (!shown_on_screen.empty()) shown_on_screen += ",";
    shown_on_screen += name;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, shown_on_screen.c_str());
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    reason = SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || shows_no_window(driver)) {
    reason = std::string("SDL's video driver \"") + (driver ? driver : "") +
             "\" shows no window (SDL_VIDEODRIVER)";
    SDL_Quit();
    return false;
  }
  if (std::strcmp(driver, "x11") == 0) {
    // On X11 the picture is drawn straight into the window's own pixels, not
    // through an OpenGL texture, which on a machine without a graphics card
    // would start a software OpenGL with a thread per core. Where the user
    // asked for SDL's accelerated drawing (SDL_FRAMEBUFFER_ACCELERATION), it
    // goes through an SDL renderer, of the driver named there if any.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const char* accelerated = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    path = presentation::x11_pixels;
    if (hint_says_yes(accelerated)) {
      path = presentation::x11_renderer;
      if (SDL_strcasecmp(accelerated, "1") != 0 &&
          SDL_strcasecmp(accelerated, "true") != 0) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, accelerated);
      }
    }
    watch_x11_connection();
  } else if (std::strcmp(driver, "wayland") == 0) {
    path = presentation::wayland_buffers;
  } else {
    path = presentation::renderer;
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

// On X11: 960x720 times the desktop's scale, or where that and the window
// manager's frame would not fit the work area the largest 4:3 size that
// does, the frame centred in the work area: no part of the window starts
// off the screen. `frame` is all 0 where it is not known yet.
static void place_window(const frame_extents& frame) {
  SDL_Rect area{0, 0, PICTURE_WIDTH * DEFAULT_SCALE,
                PICTURE_HEIGHT * DEFAULT_SCALE};
  int display = std::max(SDL_GetWindowDisplayIndex(window), 0);
  if (SDL_GetDisplayUsableBounds(display, &area) != 0) {
    SDL_GetDisplayBounds(display, &area);
  }
  int scale = x11_desktop_scale_percent();
  window_size size = first_window_size(area.w, area.h, frame, scale);
  int framed_width = size.width + frame.left + frame.right;
  int framed_height = size.height + frame.top + frame.bottom;
  SDL_SetWindowSize(window, size.width, size.height);
  // Where the frame's top left goes, as a window manager takes a window's
  // place by default (north-west gravity).
  SDL_SetWindowPosition(window, area.x + (area.w - framed_width) / 2,
                        area.y + (area.h - framed_height) / 2);
  SDL_SetWindowMinimumSize(window, std::min(size.width, PICTURE_WIDTH),
                           std::min(size.height, PICTURE_HEIGHT));
}

// Opens the window where the picture is shown: on X11 hidden until it has
// its size and place; elsewhere the compositor places it, shown at once (a
// Wayland window shown later may miss its decorations).
static bool create_window(std::string& error) {
  SDL_Rect area{0, 0, PICTURE_WIDTH * DEFAULT_SCALE,
                PICTURE_HEIGHT * DEFAULT_SCALE};
  SDL_GetDisplayUsableBounds(0, &area);
  window_size size = first_window_size(area.w, area.h, {}, 100);
  uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (on_x11()) flags |= SDL_WINDOW_HIDDEN;
  window =
      SDL_CreateWindow("zcube", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       size.width, size.height, flags);
  if (!window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window, std::min(size.width, PICTURE_WIDTH),
                           std::min(size.height, PICTURE_HEIGHT));
  if (!on_x11()) return true;
  start_x11_window(window);
  frame_extents frame;
  bool frame_known = x11_frame_extents(frame, false);
  place_window(frame);
  SDL_ShowWindow(window);
  // A window manager that tells its frame only once the window is shown.
  if (!frame_known && x11_frame_extents(frame, true)) {
    place_window(frame);
  }
  return true;
}

// Readies the window's path for the picture; false, with `error`, when the
// window cannot show it.
static bool start_path(std::string& error) {
  std::string reason;
  switch (path) {
    case presentation::x11_pixels:
      if (!check_window_pixels(window, x11_depth(), error)) return false;
      break;
    case presentation::wayland_buffers:
      if (start_wayland_window(window, reason)) return true;
      if (!reason.empty()) {
        error = "cannot show the picture: " + reason;
        return false;
      }
      path = presentation::renderer;  // not a Wayland window after all
      [[fallthrough]];
    case presentation::x11_renderer:
    case presentation::renderer:
      if (!open_renderer(window, reason)) {
        error = "cannot show the picture: " + reason;
        return false;
      }
      break;
  }
  // SDL makes an X window anew for some of its drawing (OpenGL, its own
  // accelerated pixels): the program follows it to the new one.
  if (on_x11()) start_x11_window(window);
  return true;
}

bool open_window(std::string& error) {
  if (window) return true;
  failure_reported = false;
  pressed_since_poll = 0;
  close_asked = false;
  frames_presented = 0;
  showing.stale = true;
  frame_held_back = false;
  full_by_hand = false;
  if (!create_window(error)) return false;
  if (!start_path(error)) {
    close_window();
    return false;
  }
  return true;
}

void close_window() {
  close_window_pixels();
  close_renderer();
  if (!window) return;
  stop_x11_window();
  stop_wayland_window();
  SDL_DestroyWindow(window);
  window = nullptr;
  SDL_PumpEvents();  // lets the window go from the screen now
}

// A display error ends the run: said once, as `zcube: ...`.
static void report_failure(const char* what, const std::string& reason) {
  if (failure_reported) return;
  std::fprintf(stderr, "zcube: %s: %s\n", what, reason.c_str());
  failure_reported = true;
}

void show_picture(const shown_frame& frame) {
  if (!window || failure_reported) return;
  colour_table table = argb_palette(frame);
  // What of the picture is to be drawn: all of it when the window or the
  // colours changed since the last picture shown, else each row's changed
  // columns. The Wayland buffers keep their own account.
  bool whole = false;
  row_spans spans = spans_to_draw(showing, frame, table, whole);
  std::string reason;
  // `sent`: the window was given the picture; `current`: it shows the
  // picture now, given or not.
  bool shown = true, sent = false, current = !whole;
  switch (path) {
    case presentation::x11_pixels:
      shown = present_window_pixels(window, frame.pixels.data(), table, spans,
                                    whole, sent, reason);
      break;
    case presentation::wayland_buffers: {
      int width = 0, height = 0, pixel_width = 0, pixel_height = 0;
      SDL_GetWindowSize(window, &width, &height);
      SDL_GetWindowSizeInPixels(window, &pixel_width, &pixel_height);
      bool waiting = false;
      shown = present_wayland(frame.pixels.data(), table, width, height,
                              pixel_width, pixel_height, sent, waiting, reason);
      frame_held_back = waiting;
      current = !waiting;  // the compositor has it, or has it now
      break;
    }
    case presentation::x11_renderer:
    case presentation::renderer:
      shown = present_renderer(frame.pixels.data(), table, spans, whole, sent,
                               reason);
      break;
  }
  if (!shown) {
    report_failure("cannot show the picture", reason);
    return;
  }
  if (sent || current) note_shown(showing, frame, table);
  if (sent) ++frames_presented;
}

static uint16_t driver_buttons(uint32_t sdl_buttons) {
  uint16_t buttons = 0;
  if (sdl_buttons & SDL_BUTTON_LMASK) buttons |= 1;
  if (sdl_buttons & SDL_BUTTON_RMASK) buttons |= 2;
  if (sdl_buttons & SDL_BUTTON_MMASK) buttons |= 4;
  return buttons;
}

static void toggle_fullscreen() {
  showing.stale = true;
  if (on_x11() && (full_by_hand || !x11_window_manager())) {
    // Nobody takes the request for full screen: the window is made to fill
    // the screen, and put back, by the program itself.
    if (full_by_hand) {
      SDL_SetWindowPosition(window, before_full_screen.x, before_full_screen.y);
      SDL_SetWindowSize(window, before_full_screen.w, before_full_screen.h);
    } else {
      SDL_Rect screen;
      if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0),
                               &screen) != 0) {
        return;
      }
      SDL_GetWindowPosition(window, &before_full_screen.x,
                            &before_full_screen.y);
      SDL_GetWindowSize(window, &before_full_screen.w, &before_full_screen.h);
      SDL_SetWindowPosition(window, screen.x, screen.y);
      SDL_SetWindowSize(window, screen.w, screen.h);
    }
    full_by_hand = !full_by_hand;
    return;
  }
  bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

static void handle_window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      close_asked = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      showing.stale = true;  // drawn whole at the next refresh
      break;
    default:
      break;
  }
}

// Enough for any person's clicks and keys in a frame; a flood of events
// costs at most this many.
constexpr int MAX_EVENTS_PER_POLL = 64;

// Takes the events that have come: what they ask is kept for the next poll.
static void handle_events() {
  bool window_event = false;
  SDL_Event event;
  for (int handled = 0; handled < MAX_EVENTS_PER_POLL && SDL_PollEvent(&event);
       ++handled) {
    switch (event.type) {
      case SDL_QUIT:
        close_asked = true;
        break;
      case SDL_WINDOWEVENT:
        handle_window_event(event.window);
        window_event = true;
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        forget_renderer_texture();  // sent again, whole
        showing.stale = true;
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
  // The decorations drawn anew with the window's state take effect with
  // the window's next commit, which at rest may be long in coming.
  if (window_event && path == presentation::wayland_buffers) {
    commit_wayland_window();
  }
}

// Failures of the display that SDL does not report as such.
static void check_display() {
  if (failure_reported) return;
  std::string reason;
  if (on_x11()) {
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
  if (path == presentation::wayland_buffers &&
      wayland_connection_lost(reason)) {
    report_failure("the display reported an error", reason);
  }
}

window_input poll_window() {
  handle_events();
  int x = 0, y = 0;
  uint32_t held = SDL_GetMouseState(&x, &y);
  if (on_x11() && !x11_pointer(x, y)) {
    x = pointer_x;  // on another screen: where it was last seen
    y = pointer_y;
  }
  pointer_x = x;
  pointer_y = y;
  check_display();
  window_input input{{0, 0}, 0, close_asked, failure_reported};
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

// Over the window (or with the window minimized) the pointer's moves need
// no question to be noticed; a stop signal or an error of the display is
// noticed within this.
constexpr int LONGEST_WAIT_MS = 250;

// Whether the next refresh has something to show: the window to be drawn
// anew, or a picture held back.
static bool refresh_due() {
  return window && (showing.stale || frame_held_back);
}

bool wait_for_window_event(int timeout_ms) {
  handle_events();
  if (refresh_due() || close_asked) return false;
  uint32_t flags = window ? SDL_GetWindowFlags(window) : 0;
  bool unseen = flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN);
  // Outside the window only a question tells where the pointer is.
  if (pointer_over_window || unseen) timeout_ms = LONGEST_WAIT_MS;
  if (on_x11()) {
    x11_wait_for_event(timeout_ms);
  } else {
    SDL_EventState(SDL_MOUSEMOTION, SDL_ENABLE);
    SDL_WaitEventTimeout(nullptr, timeout_ms);
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);  // and drops those queued
  }
  // An event that asks for a redraw is drawn at the refresh that follows.
  handle_events();
  return true;
}

int64_t presented_frames() { return frames_presented; }
