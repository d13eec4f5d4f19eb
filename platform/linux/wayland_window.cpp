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

// Borrowed from SDL: stop_wayland_window only forgets these two and never destroys them.
wl_display* display = nullptr;  // SDL's connection and surface
wl_surface* surface = nullptr;
// The program's own objects have a queue of their own, so that their events
// never reach SDL's handlers and SDL's never reach these.
wl_event_queue* queue = nullptr;
// A wrapper of the display assigned to `queue`. Objects inherit the queue of the one they are made
// from, so registry, shm, pools and buffers all deliver their events there from their creation on.
wl_display* display_on_queue = nullptr;
// The compositor's globals, on that queue, for its shared memory.
wl_registry* registry = nullptr;
wl_shm* shm = nullptr;

int width = 0, height = 0;  // of the buffers, in the buffers' own pixels
int buffer_scale = 1;       // buffer pixels to a window pixel each way

// The compositor reads a buffer until it lets it go: a frame is drawn into
// one that is free, from the frame it showed before, so that only what
// changed since then is drawn again.
struct shm_buffer {
  wl_buffer* buffer = nullptr;
  uint32_t* memory = nullptr;
  size_t bytes = 0;
  // Set at the commit and cleared by on_release; while it is set, `memory` must not be written.
  bool busy = false;
  bool drawn = false;  // `indices` through `table` are in `memory`
  std::vector<uint8_t> indices;
  colour_table table{};
};
// Three: one shown, one on its way, one to draw into.
std::array<shm_buffer, 3> buffers;
// What the compositor was last given.
bool committed = false;
std::vector<uint8_t> committed_indices;
colour_table committed_table{};

// Runs only while `queue` is dispatched, which present_wayland does just before it looks for a
// free buffer.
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
// Nothing to do, but the entry must exist: libwayland aborts on an event whose listener function
// is null.
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener REGISTRY_LISTENER = {on_global, on_global_remove};

// Unmaps by the stored `bytes`, so it does not depend on the current window size. The reset makes
// the slot unmade, and a second call finds nothing to free.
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
    // Closed only after the message is built, since close may change errno.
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
  // The buffer keeps the pool's memory alive on the compositor's side, and the mapping keeps it
  // alive here, so neither the pool nor the descriptor is needed any longer.
  wl_shm_pool_destroy(pool);
  close(fd);
  b.memory = static_cast<uint32_t*>(memory);
  b.bytes = bytes;
  b.busy = false;
  b.drawn = false;
  // The listener keeps the address of `b`, so it must be an element of `buffers`, which never
  // moves.
  wl_buffer_add_listener(b.buffer, &BUFFER_LISTENER, &b);
  return true;
}

}  // namespace

// The caller tells two failures apart by `reason`: left empty, the window is not a Wayland one and
// the renderer is tried; filled, opening the window fails.
bool start_wayland_window(SDL_Window* window, std::string& reason) {
  SDL_SysWMinfo info;
  // SDL reads this version to know the layout of `info`, so it must be set before the query.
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
  // Waits until the compositor has answered the registry request; by then on_global has seen every
  // global announced, and a null `shm` means there is none.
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
  width = height = 0;
  buffer_scale = 1;
  committed = false;
  committed_indices.clear();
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

void commit_wayland_window() {
  if (!surface || !committed) return;
  wl_surface_commit(surface);
  wl_display_flush(display);
}

// The part of a `window_width` x `window_height` window whose pixels show
// the source pixels in `spans`.
static pixel_rect window_part(const row_spans& spans, int window_width,
                              int window_height) {
  int first_row = -1, last_row = -1, first = SHOWN_WIDTH, last = -1;
  for (int row = 0; row < SHOWN_HEIGHT; ++row) {
    const column_span& span = spans[size_t(row)];
    if (span.last < span.first) continue;
    if (first_row < 0) first_row = row;
    last_row = row;
    first = std::min(first, int(span.first));
    last = std::max(last, int(span.last));
  }
  if (first_row < 0) return {0, 0, 0, 0};
  pixel_rect picture = fit_picture(window_width, window_height);
  // Edges are half-open: x1 is the first window column of the source column after the last changed
  // one.
  int x0 = first_showing(first, picture.width, SHOWN_WIDTH);
  int x1 = first_showing(last + 1, picture.width, SHOWN_WIDTH);
  int y0 = first_showing(first_row, picture.height, SHOWN_HEIGHT);
  int y1 = first_showing(last_row + 1, picture.height, SHOWN_HEIGHT);
  return {picture.x + x0, picture.y + y0, x1 - x0, y1 - y0};
}

bool present_wayland(const uint8_t* indices, const colour_table& table,
                     int window_width, int window_height, int pixel_width,
                     int pixel_height, bool& presented, bool& held_back,
                     std::string& reason) {
  presented = false;
  held_back = false;
  if (!surface || window_width <= 0 || window_height <= 0) return true;
  // On an output of scale 2 or 3 the window's every pixel is drawn in 2x2
  // or 3x3 pixels of the buffer, and the compositor shows them as they
  // are; a buffer of the window's own size it would enlarge and blur.
  int scale = pixel_width / window_width;
  if (scale < 1 || pixel_width != window_width * scale ||
      pixel_height != window_height * scale) {
    scale = 1;
  }
  if (window_width * scale != width || window_height * scale != height) {
    for (shm_buffer& b : buffers) free_buffer(b);
    width = window_width * scale;
    height = window_height * scale;
    committed = false;
  }
  if (scale != buffer_scale) committed = false;
  bool whole = !committed || table != committed_table;
  row_spans changes =
      whole ? whole_raster() : changed_spans(indices, committed_indices.data());
  pixel_rect damage = whole ? pixel_rect{0, 0, width, height}
                            : window_part(changes, width, height);
  if (damage.width <= 0 || damage.height <= 0) return true;  // it has it
  // Lets go of the buffers the compositor has let go of.
  if (wl_display_dispatch_queue_pending(display, queue) < 0) return true;
  shm_buffer* target = nullptr;
  for (shm_buffer& b : buffers) {
    if (!b.busy && (b.buffer || !target)) target = &b;
    if (target && target->buffer) break;
  }
  if (!target) {  // all in use: given at a later refresh
    held_back = true;
    return true;
  }
  if (!target->buffer && !make_buffer(*target, reason)) return false;

  pixel_rect picture = fit_picture(width, height);
  row_spans spans;
  if (!target->drawn || target->table != table) {
    std::fill(target->memory, target->memory + size_t(width) * size_t(height),
              0xFF000000u);  // black margins
    spans = whole_raster();
  } else {
    spans = changed_spans(indices, target->indices.data());
  }
  if (picture.width > 0 && picture.height > 0) {
    scale_picture(indices, table, picture.width, picture.height, spans,
                  target->memory + int64_t(picture.y) * width + picture.x,
                  width);
  }
  target->indices.assign(indices, indices + SHOWN_PIXELS);
  target->table = table;
  target->drawn = true;

  wl_surface_set_buffer_scale(surface, scale);
  buffer_scale = scale;
  wl_surface_attach(surface, target->buffer, 0, 0);
  if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface)) >=
      WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
    wl_surface_damage_buffer(surface, damage.x, damage.y, damage.width,
                             damage.height);
  } else {  // in window pixels, rounded out
    int x0 = damage.x / scale, y0 = damage.y / scale;
    int x1 = (damage.x + damage.width + scale - 1) / scale;
    int y1 = (damage.y + damage.height + scale - 1) / scale;
    wl_surface_damage(surface, x0, y0, x1 - x0, y1 - y0);
  }
  wl_surface_commit(surface);
  wl_display_flush(display);
  target->busy = true;
  committed = true;
  committed_indices.assign(indices, indices + SHOWN_PIXELS);
  committed_table = table;
  presented = true;
  return true;
}

#else

bool start_wayland_window(SDL_Window*, std::string&) { return false; }
void stop_wayland_window() {}
bool wayland_connection_lost(std::string&) { return false; }
void commit_wayland_window() {}
bool present_wayland(const uint8_t*, const colour_table&, int, int, int, int,
                     bool& presented, bool& held_back, std::string&) {
  presented = false;
  held_back = false;
  return false;
}

#endif
