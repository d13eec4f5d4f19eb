#include "platform/linux/wayland_window.h"

#include <SDL_syswm.h>

#include <cerrno>
#include <cstring>

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

wl_display* display = nullptr;  // SDL's connection and surface
wl_surface* surface = nullptr;
// The program's own objects have a queue of their own, so that their events
// never reach SDL's handlers and SDL's never reach these.
wl_event_queue* queue = nullptr;
wl_display* display_on_queue = nullptr;
wl_registry* registry = nullptr;
wl_shm* shm = nullptr;

// The window's pixels as last drawn.
std::vector<uint32_t> pixels;
int width = 0, height = 0;

constexpr pixel_rect NOTHING = {0, 0, 0, 0};

pixel_rect joined(const pixel_rect& a, const pixel_rect& b) {
  if (a.width <= 0 || a.height <= 0) return b;
  if (b.width <= 0 || b.height <= 0) return a;
  int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  int right = std::max(a.x + a.width, b.x + b.width);
  int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

// The compositor reads a buffer until it lets it go: a frame is drawn into
// one that is free, brought up to date where it is behind.
struct shm_buffer {
  wl_buffer* buffer = nullptr;
  uint32_t* memory = nullptr;
  size_t bytes = 0;
  bool busy = false;
  pixel_rect behind = NOTHING;  // where it differs from `pixels`
};
// Three: one shown, one on its way, one to draw into.
std::array<shm_buffer, 3> buffers;
// What changed since the compositor was last given a buffer.
pixel_rect unsent = NOTHING;
bool change_waiting = false;

void on_release(void* data, wl_buffer*) {
  static_cast<shm_buffer*>(data)->busy = false;
}
const wl_buffer_listener BUFFER_LISTENER = {on_release};

void on_global(void*, wl_registry* from, uint32_t name, const char* interface,
               uint32_t) {
  if (std::strcmp(interface, wl_shm_interface.name) == 0 && !shm) {
    shm = static_cast<wl_shm*>(
        wl_registry_bind(from, name, &wl_shm_interface, 1));
  }
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener REGISTRY_LISTENER = {on_global, on_global_remove};

void free_buffer(shm_buffer& b) {
  if (b.buffer) wl_buffer_destroy(b.buffer);
  if (b.memory) munmap(b.memory, b.bytes);
  b = shm_buffer{};
}

bool make_buffer(shm_buffer& b, std::string& reason) {
  size_t stride = size_t(width) * 4;
  size_t bytes = stride * size_t(height);
  int fd = memfd_create("zcube-window", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, off_t(bytes)) != 0) {
    reason =
        std::string("no shared memory for the window: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  void* memory =
      mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    reason =
        std::string("no shared memory for the window: ") + std::strerror(errno);
    close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(bytes));
  b.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, int32_t(stride),
                                       WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  b.memory = static_cast<uint32_t*>(memory);
  b.bytes = bytes;
  b.busy = false;
  b.behind = {0, 0, width, height};
  wl_buffer_add_listener(b.buffer, &BUFFER_LISTENER, &b);
  return true;
}

}  // namespace

bool start_wayland_window(SDL_Window* window, std::string& reason) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_WAYLAND || !info.info.wl.display ||
      !info.info.wl.surface) {
    return false;
  }
  display = info.info.wl.display;
  surface = info.info.wl.surface;
  queue = wl_display_create_queue(display);
  display_on_queue = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display_on_queue), queue);
  registry = wl_display_get_registry(display_on_queue);
  wl_registry_add_listener(registry, &REGISTRY_LISTENER, nullptr);
  wl_display_roundtrip_queue(display, queue);
  if (!shm) {
    reason = "the compositor offers no shared memory";
    stop_wayland_window();
    return false;
  }
  return true;
}

void stop_wayland_window() {
  for (shm_buffer& b : buffers) free_buffer(b);
  if (shm) wl_shm_destroy(shm);
  if (registry) wl_registry_destroy(registry);
  if (display_on_queue) wl_proxy_wrapper_destroy(display_on_queue);
  if (queue) wl_event_queue_destroy(queue);
  shm = nullptr;
  registry = nullptr;
  display_on_queue = nullptr;
  queue = nullptr;
  surface = nullptr;
  display = nullptr;
  pixels.clear();
  pixels.shrink_to_fit();
  width = height = 0;
  unsent = NOTHING;
  change_waiting = false;
}

bool wayland_connection_lost(std::string& reason) {
  if (!display) return false;
  int error = wl_display_get_error(display);
  if (error == 0) return false;
  reason = "the connection to the Wayland compositor was lost (";
  reason += std::strerror(error);
  reason += ")";
  return true;
}

uint32_t* wayland_pixels(int new_width, int new_height, bool& fresh) {
  fresh = new_width != width || new_height != height;
  if (fresh) {
    for (shm_buffer& b : buffers) free_buffer(b);
    width = new_width;
    height = new_height;
    pixels.assign(size_t(width) * size_t(height), 0xFF000000u);
    unsent = {0, 0, width, height};
    change_waiting = true;
  }
  return pixels.data();
}

bool present_wayland(const pixel_rect& changed, std::string& reason) {
  if (!surface || width <= 0 || height <= 0) return true;
  if (changed.width > 0 && changed.height > 0) {
    unsent = joined(unsent, changed);
    for (shm_buffer& b : buffers) b.behind = joined(b.behind, changed);
    change_waiting = true;
  }
  if (!change_waiting) return true;
  // Lets go of the buffers the compositor has let go of.
  if (wl_display_dispatch_queue_pending(display, queue) < 0) return true;
  shm_buffer* free = nullptr;
  for (shm_buffer& b : buffers) {
    if (!b.busy && (b.buffer || !free)) free = &b;
    if (free && free->buffer) break;
  }
  if (!free) return true;  // all in use: given at a later refresh
  if (!free->buffer && !make_buffer(*free, reason)) return false;

  const pixel_rect& part = free->behind;
  for (int row = part.y; row < part.y + part.height; ++row) {
    size_t at = size_t(row) * size_t(width) + size_t(part.x);
    std::memcpy(free->memory + at, pixels.data() + at,
                size_t(part.width) * sizeof(uint32_t));
  }
  free->behind = NOTHING;
  wl_surface_attach(surface, free->buffer, 0, 0);
  wl_surface_damage(surface, unsent.x, unsent.y, unsent.width, unsent.height);
  wl_surface_commit(surface);
  wl_display_flush(display);
  free->busy = true;
  unsent = NOTHING;
  change_waiting = false;
  return true;
}

bool wayland_change_waiting() { return change_waiting; }

#else

bool start_wayland_window(SDL_Window*, std::string&) { return false; }
void stop_wayland_window() {}
bool wayland_connection_lost(std::string&) { return false; }
uint32_t* wayland_pixels(int, int, bool& fresh) {
  fresh = false;
  return nullptr;
}
bool present_wayland(const pixel_rect&, std::string&) { return false; }
bool wayland_change_waiting() { return false; }

#endif
