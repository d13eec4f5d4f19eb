#include "platform/linux/wayland_window.h"

#include <SDL_syswm.h>

#include <cstring>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <wayland-client.h>

static wl_display* display = nullptr;  // SDL's connection

bool start_wayland_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_WAYLAND) {
    return false;
  }
  display = info.info.wl.display;
  return display != nullptr;
}

void stop_wayland_window() { display = nullptr; }

bool wayland_connection_lost(std::string& reason) {
  if (!display) return false;
  int error = wl_display_get_error(display);
  if (error == 0) return false;
  reason = "the connection to the Wayland compositor was lost (";
  reason += std::strerror(error);
  reason += ")";
  return true;
}

#else

bool start_wayland_window(SDL_Window*) { return false; }
void stop_wayland_window() {}
bool wayland_connection_lost(std::string&) { return false; }

#endif
