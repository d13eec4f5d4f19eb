#include "platform/linux/x11_picture.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>

namespace {

struct x11_state {
  Display* display = nullptr;
  Window window = 0;
  XImage* image = nullptr;  // 320x200, in shared memory
  XShmSegmentInfo segment{};
  bool attached = false;
  Pixmap pixmap = 0;
  GC gc = nullptr;
  Picture source = 0;
  Picture target = 0;
  int red_shift = 0, green_shift = 0, blue_shift = 0;
  int transform_width = 0, transform_height = 0;
};

x11_state x;
bool attach_refused = false;

int note_refusal(Display*, XErrorEvent*) {
  attach_refused = true;
  return 0;
}

// The shift of an 8-bit channel mask, or -1 for any other mask.
int channel_shift(unsigned long mask) {
  for (int shift = 0; shift <= 24; ++shift) {
    if (mask == 0xFFul << shift) return shift;
  }
  return -1;
}

// Picture pixel (px, py) shows the source pixel at the server's sample
// point M * (px + 0.5, py + 0.5): with a scale of 320/width and 200/height
// and the half pixel taken back (plus a little, for the rounding of 16.16
// fixed point), that is source column floor(px * 320 / width) and row
// floor(py * 200 / height), as the program draws it itself.
void set_scale(int width, int height) {
  if (width == x.transform_width && height == x.transform_height) return;
  constexpr double MARGIN = 1.0 / 64;
  double sx = double(SHOWN_WIDTH) / width;
  double sy = double(SHOWN_HEIGHT) / height;
  XTransform transform = {{
      {XDoubleToFixed(sx), 0, XDoubleToFixed(-0.5 * sx + MARGIN)},
      {0, XDoubleToFixed(sy), XDoubleToFixed(-0.5 * sy + MARGIN)},
      {0, 0, XDoubleToFixed(1)},
  }};
  XRenderSetPictureTransform(x.display, x.source, &transform);
  x.transform_width = width;
  x.transform_height = height;
}

}  // namespace

bool start_x11_picture(SDL_Window* window) {
  stop_x11_picture();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  Display* display = info.info.x11.display;
  int event_base, error_base;
  if (!XRenderQueryExtension(display, &event_base, &error_base) ||
      !XShmQueryExtension(display)) {
    return false;
  }
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) {
    return false;
  }
  Visual* visual = attributes.visual;
  XRenderPictFormat* format = XRenderFindVisualFormat(display, visual);
  int red = channel_shift(visual->red_mask);
  int green = channel_shift(visual->green_mask);
  int blue = channel_shift(visual->blue_mask);
  if (!format || red < 0 || green < 0 || blue < 0) return false;

  x.display = display;
  x.window = info.info.x11.window;
  x.red_shift = red;
  x.green_shift = green;
  x.blue_shift = blue;
  x.image =
      XShmCreateImage(display, visual, unsigned(attributes.depth), ZPixmap,
                      nullptr, &x.segment, SHOWN_WIDTH, SHOWN_HEIGHT);
  if (!x.image || x.image->bits_per_pixel != 32) {
    stop_x11_picture();
    return false;
  }
  x.segment.shmid =
      shmget(IPC_PRIVATE, size_t(x.image->bytes_per_line) * SHOWN_HEIGHT,
             IPC_CREAT | 0600);
  if (x.segment.shmid < 0) {
    stop_x11_picture();
    return false;
  }
  x.segment.shmaddr = x.image->data =
      static_cast<char*>(shmat(x.segment.shmid, nullptr, 0));
  x.segment.readOnly = False;
  if (x.segment.shmaddr == reinterpret_cast<char*>(-1)) {
    x.segment.shmaddr = x.image->data = nullptr;
    stop_x11_picture();
    return false;
  }
  // A server that cannot reach our memory (a remote one) refuses the
  // attach with an error, which would otherwise end the program.
  attach_refused = false;
  XErrorHandler previous = XSetErrorHandler(note_refusal);
  x.attached = XShmAttach(display, &x.segment);
  XSync(display, False);
  XSetErrorHandler(previous);
  if (attach_refused) x.attached = false;
  // Gone with the last detach, even if the program is killed.
  shmctl(x.segment.shmid, IPC_RMID, nullptr);
  if (!x.attached) {
    stop_x11_picture();
    return false;
  }
  x.pixmap = XCreatePixmap(display, x.window, SHOWN_WIDTH, SHOWN_HEIGHT,
                           unsigned(attributes.depth));
  x.gc = XCreateGC(display, x.pixmap, 0, nullptr);
  x.source = XRenderCreatePicture(display, x.pixmap, format, 0, nullptr);
  XRenderSetPictureFilter(display, x.source, FilterNearest, nullptr, 0);
  x.target = XRenderCreatePicture(display, x.window, format, 0, nullptr);
  x.transform_width = x.transform_height = 0;
  return true;
}

void stop_x11_picture() {
  if (!x.display) return;
  if (x.target) XRenderFreePicture(x.display, x.target);
  if (x.source) XRenderFreePicture(x.display, x.source);
  if (x.gc) XFreeGC(x.display, x.gc);
  if (x.pixmap) XFreePixmap(x.display, x.pixmap);
  if (x.attached) XShmDetach(x.display, &x.segment);
  XSync(x.display, False);
  if (x.segment.shmaddr) shmdt(x.segment.shmaddr);
  if (x.image) {
    x.image->data = nullptr;  // the shared memory, not Xlib's to free
    XDestroyImage(x.image);
  }
  x = x11_state{};
}

uint32_t x11_pixel(uint8_t red, uint8_t green, uint8_t blue) {
  return uint32_t(red) << x.red_shift | uint32_t(green) << x.green_shift |
         uint32_t(blue) << x.blue_shift;
}

void show_x11_picture(const uint8_t* indices,
                      const std::array<uint32_t, 256>& table,
                      const row_spans& spans, bool whole,
                      const pixel_rect& picture, int window_width,
                      int window_height) {
  // The changed source pixels into the shared image, and the rectangle
  // around them.
  int left = SHOWN_WIDTH, right = -1, top = SHOWN_HEIGHT, bottom = -1;
  for (int y = 0; y < SHOWN_HEIGHT; ++y) {
    const column_span& span = spans[size_t(y)];
    if (span.last < span.first) continue;
    uint32_t* row = reinterpret_cast<uint32_t*>(x.image->data +
                                                y * x.image->bytes_per_line);
    const uint8_t* from = indices + y * SHOWN_WIDTH;
    for (int c = span.first; c <= span.last; ++c) row[c] = table[from[c]];
    left = std::min(left, int(span.first));
    right = std::max(right, int(span.last));
    top = std::min(top, y);
    bottom = y;
  }
  if (bottom < 0 && !whole) return;

  if (whole) {
    XRectangle margins[4] = {
        {0, 0, uint16_t(window_width), uint16_t(picture.y)},
        {0, short(picture.y + picture.height), uint16_t(window_width),
         uint16_t(window_height - picture.y - picture.height)},
        {0, 0, uint16_t(picture.x), uint16_t(window_height)},
        {short(picture.x + picture.width), 0,
         uint16_t(window_width - picture.x - picture.width),
         uint16_t(window_height)}};
    GC window_gc = XCreateGC(x.display, x.window, 0, nullptr);
    XSetForeground(x.display, window_gc, x11_pixel(0, 0, 0));
    for (const XRectangle& margin : margins) {
      if (margin.width > 0 && margin.height > 0) {
        XFillRectangle(x.display, x.window, window_gc, margin.x, margin.y,
                       margin.width, margin.height);
      }
    }
    XFreeGC(x.display, window_gc);
  }
  if (bottom >= 0) {
    XShmPutImage(x.display, x.pixmap, x.gc, x.image, left, top, left, top,
                 unsigned(right - left + 1), unsigned(bottom - top + 1), False);
  }
  set_scale(picture.width, picture.height);
  // The picture pixels that show the changed source pixels.
  pixel_rect part{0, 0, picture.width, picture.height};
  if (!whole) {
    auto first_showing = [](int source, int size, int source_size) {
      return int((int64_t(source) * size + source_size - 1) / source_size);
    };
    int x0 = first_showing(left, picture.width, SHOWN_WIDTH);
    int x1 = first_showing(right + 1, picture.width, SHOWN_WIDTH);
    int y0 = first_showing(top, picture.height, SHOWN_HEIGHT);
    int y1 = first_showing(bottom + 1, picture.height, SHOWN_HEIGHT);
    part = {x0, y0, x1 - x0, y1 - y0};
  }
  XRenderComposite(x.display, PictOpSrc, x.source, None, x.target, part.x,
                   part.y, 0, 0, picture.x + part.x, picture.y + part.y,
                   unsigned(part.width), unsigned(part.height));
  // The shared image is written again at the next refresh: the server
  // must have read it by then.
  XSync(x.display, False);
}
