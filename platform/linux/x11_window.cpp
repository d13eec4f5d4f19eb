#include "platform/linux/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>

namespace {

Display* display = nullptr;  // SDL's connection, open until SDL_Quit
Window window = 0;
bool handler_installed = false;

// The first error since the window opened; the handler may not call Xlib.
bool error_seen = false;
XErrorEvent first_error{};

int note_error(Display*, XErrorEvent* error) {
  if (!error_seen) {
    error_seen = true;
    first_error = *error;
  }
  return 0;
}

bool window_exists() {
  XWindowAttributes attributes;
  bool seen_before = error_seen;
  error_seen = false;
  bool exists = XGetWindowAttributes(display, window, &attributes) != 0;
  error_seen = seen_before;
  return exists;
}

// No XInput2 events of this program on `target`: SDL selects motion on the
// window and raw motion on the whole screen.
void clear_input_selection(Window target) {
  for (int device : {XIAllDevices, XIAllMasterDevices}) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{device, int(sizeof bits), bits};
    XISelectEvents(display, target, &mask, 1);
  }
}

[[noreturn]] int end_on_lost_connection(Display*) {
  std::fflush(stdout);
  std::fputs(
      "zcube: the display reported an error: the connection to the X server "
      "was lost\n",
      stderr);
  _exit(1);
}

}  // namespace

void watch_x11_connection() { XSetIOErrorHandler(end_on_lost_connection); }

bool start_x11_window(SDL_Window* sdl_window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl_window, &info) ||
      info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  display = info.info.x11.display;
  window = info.info.x11.window;
  if (!handler_installed) {
    XSetErrorHandler(note_error);
    handler_installed = true;
  }
  error_seen = false;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes)) {
    constexpr long MOTION = PointerMotionMask | PointerMotionHintMask |
                            ButtonMotionMask | Button1MotionMask |
                            Button2MotionMask | Button3MotionMask |
                            Button4MotionMask | Button5MotionMask;
    // Motion only as a hint: one event after each question for the
    // pointer, which is all a program waiting at rest needs to wake up.
    XSelectInput(display, window,
                 (attributes.your_event_mask & ~MOTION) | PointerMotionMask |
                     PointerMotionHintMask);
  }
  int opcode, event_base, error_base;
  if (XQueryExtension(display, "XInputExtension", &opcode, &event_base,
                      &error_base)) {
    clear_input_selection(window);
    clear_input_selection(DefaultRootWindow(display));
  }
  return true;
}

void stop_x11_window() { window = 0; }

bool x11_pointer(int& x, int& y) {
  if (!display || !window) return false;
  Window root, child;
  int root_x, root_y;
  unsigned mask;
  return XQueryPointer(display, window, &root, &child, &root_x, &root_y, &x, &y,
                       &mask) != 0;
}

bool x11_wait_for_event(int timeout_ms) {
  if (!display || !window) return false;
  if (XEventsQueued(display, QueuedAfterFlush) > 0) return true;
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  poll(&connection, 1, timeout_ms);  // a signal ends it early, as it should
  return true;
}

int x11_depth() {
  XWindowAttributes attributes;
  if (!display || !window ||
      !XGetWindowAttributes(display, window, &attributes))
    return 0;
  return attributes.depth;
}

x11_state x11_window_state(std::string& reason) {
  if (!display || !window || !error_seen) return x11_state::fine;
  if (!window_exists()) return x11_state::window_gone;
  char text[256] = "";
  XGetErrorText(display, first_error.error_code, text, sizeof text);
  reason = text;
  return x11_state::failed;
}

void finish_x11() {
  if (display) XSync(display, False);
  display = nullptr;
  window = 0;
}
