// Moves the pointer as fast as the X server takes it, through XTest, back
// and forth over a window, for a number of seconds; prints the motions
// sent and their rate. Usage: pointer-flood WINDOW-ID SECONDS (on $DISPLAY)
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pointer-flood WINDOW-ID SECONDS\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "pointer-flood: no display\n");
    return 1;
  }
  Window window = Window(std::strtoul(argv[1], nullptr, 0));
  double seconds = std::atof(argv[2]);
  XWindowAttributes attributes;
  Window child;
  int left = 0, top = 0;
  if (!XGetWindowAttributes(display, window, &attributes) ||
      !XTranslateCoordinates(display, window, attributes.root, 0, 0, &left,
                             &top, &child)) {
    std::fprintf(stderr, "pointer-flood: no window %s\n", argv[1]);
    return 1;
  }
  using steady = std::chrono::steady_clock;
  steady::time_point start = steady::now();
  long sent = 0;
  double elapsed = 0;
  while (elapsed < seconds) {
    // A batch between flushes keeps the connection full, not the client.
    for (int i = 0; i < 1000; ++i, ++sent) {
      int x = left + int(sent * 7 % attributes.width);
      int y = top + int(sent * 3 % attributes.height);
      XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    }
    XFlush(display);
    elapsed = std::chrono::duration<double>(steady::now() - start).count();
  }
  XSync(display, False);
  elapsed = std::chrono::duration<double>(steady::now() - start).count();
  std::printf("%ld motions in %.2f s = %.0f per second\n", sent, elapsed,
              double(sent) / elapsed);
  XCloseDisplay(display);
  return 0;
}
