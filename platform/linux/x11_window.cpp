#include "platform/linux/x11_window.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

Display* display = nullptr;  // SDL's connection, open until SDL_Quit
Window window = 0;           // SDL's X window, 0 once it is to go
// The program's error handler, put in at the first window and kept.
bool handler_installed = false;
// A window manager ran when the window opened: its end, taking the window
// with it, is the display's end (a compositor's under Xwayland), not
// another program's destroying the window.
bool manager_at_start = false;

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
  manager_at_start = x11_window_manager();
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

// The window property `name` of 32-bit items, up to `count` of them; how
// many there are.
static int window_property(Window of, const char* name, Atom type, long* items,
                           int count) {
  Atom actual_type = None;
  int format = 0;
  unsigned long found = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, of, XInternAtom(display, name, False), 0,
                         count, False, type, &actual_type, &format, &found,
                         &left, &data) != Success ||
      !data) {
    return 0;
  }
  int taken = 0;
  if (actual_type == type && format == 32) {
    taken = int(std::min<unsigned long>(found, unsigned(count)));
    const long* values = reinterpret_cast<const long*>(data);
    std::copy(values, values + taken, items);
  }
  XFree(data);
  return taken;
}

bool x11_window_manager() {
  if (!display) return false;
  Window root = DefaultRootWindow(display);
  long check = 0;
  if (window_property(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &check, 1) !=
      1) {
    return false;
  }
  // A window manager that ended leaves the property naming a window gone.
  long again = 0;
  bool seen_before = error_seen;
  int found = window_property(Window(check), "_NET_SUPPORTING_WM_CHECK",
                              XA_WINDOW, &again, 1);
  XSync(display, False);
  error_seen = seen_before;
  return found == 1 && again == check;
}

// Long enough for a window manager on a loaded machine, short for a person.
constexpr int FRAME_WAIT_MS = 500;

bool x11_frame_extents(frame_extents& frame, bool shown) {
  if (!display || !window || !x11_window_manager()) return false;
  if (!shown) {
    // Asked before the window is shown: the window manager sets the
    // property it would give the window.
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type =
        XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
  }
  for (int waited = 0; waited <= FRAME_WAIT_MS; waited += 5) {
    long extents[4] = {};
    if (window_property(window, "_NET_FRAME_EXTENTS", XA_CARDINAL, extents,
                        4) == 4) {
      frame.left = int(extents[0]);
      frame.right = int(extents[1]);
      frame.top = int(extents[2]);
      frame.bottom = int(extents[3]);
      return true;
    }
    usleep(5000);
  }
  return false;
}

int x11_desktop_scale_percent() {
  const char* gdk_scale = std::getenv("GDK_SCALE");
  if (gdk_scale && *gdk_scale) {
    char* end = nullptr;
    long scale = std::strtol(gdk_scale, &end, 10);
    if (*end == '\0' && scale >= 1 && scale <= 8) return int(scale) * 100;
  }
  if (!display) return 100;
  const char* resources = XResourceManagerString(display);
  if (!resources) return 100;
  XrmInitialize();
  XrmDatabase database = XrmGetStringDatabase(resources);
  char* type = nullptr;
  XrmValue value{};
  int percent = 100;
  if (database &&
      XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) &&
      value.addr) {
    double dpi = std::atof(value.addr);
    if (dpi >= 96 && dpi <= 96 * 8) percent = int(std::lround(dpi * 100 / 96));
  }
  if (database) XrmDestroyDatabase(database);
  return percent;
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
  if (!window_exists()) {
    if (!manager_at_start || x11_window_manager())
      return x11_state::window_gone;
    reason = "the window manager ended and took the window with it";
    return x11_state::failed;
  }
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
