// Runs the program in its window with the cube turning by itself (the
// mouse moves every frame) and prints how many frames per second reached
// the screen and how much CPU time the process used meanwhile.
// Usage: zcube-measure-window [SECONDS] [--no-drawing]
//   SECONDS       how long to measure, after a short warm-up (default 10)
//   --no-drawing  the window stays empty: what the rest of the program
//                 costs (the emulated PC, the drawing of the cube, the
//                 window's events)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/demo.h"
#include "platform/linux/front_end.h"
#include "platform/linux/window.h"
#include "platform/virtual/monotonic_clock.h"

constexpr double REFRESH_HZ = 70.086;
constexpr int WARM_UP_FRAMES = 35;  // the window settles first

static double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int main(int argc, char** argv) {
  double seconds = 10.0;
  bool drawing = true;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--no-drawing") {
      drawing = false;
    } else {
      seconds = std::atof(arg.c_str());
      if (seconds <= 0) {
        std::fprintf(stderr,
                     "usage: zcube-measure-window [SECONDS] [--no-drawing]\n");
        return 2;
      }
    }
  }
  std::string reason;
  if (!start_video(reason)) {
    std::fprintf(stderr, "zcube-measure-window: cannot open a window: %s\n",
                 reason.c_str());
    return 1;
  }
  monotonic_clock clock;
  virtual_pc& pc = reset_pc(&clock);
  connect_front_end(pc);
  pc.console.sink = nullptr;  // the start-up text is not part of this
  pc.keyboard.press(' ');
  int64_t refreshes = 0;
  if (!drawing) pc.screen.on_refresh = [&](const shown_frame&) { ++refreshes; };
  auto frames = [&] { return drawing ? presented_frames() : refreshes; };

  using steady = std::chrono::steady_clock;
  steady::time_point start_time, end_time;
  double start_cpu = 0, end_cpu = 0;
  int64_t start_frames = 0, end_frames = 0;
  int polls = 0;
  auto window_poll = pc.mouse.before_poll;
  pc.mouse.before_poll = [&] {
    ++polls;
    // A new yaw and pitch every frame: every frame differs from the last.
    // It comes through the driver's script, which the poll takes after the
    // window's pointer, so the program is never at rest.
    mouse_state next;
    next.x = uint16_t((polls * 2) % 512);
    next.y = uint16_t(polls % 200);
    pc.mouse.script.push_back(next);
    window_poll();
    if (polls == WARM_UP_FRAMES) {
      start_time = steady::now();
      start_cpu = cpu_seconds();
      start_frames = frames();
    } else if (polls > WARM_UP_FRAMES &&
               steady::now() - start_time >=
                   std::chrono::duration<double>(seconds)) {
      end_time = steady::now();
      end_cpu = cpu_seconds();
      end_frames = frames();
      pc.mouse.script.back().buttons = 1;
    }
  };
  demo_main();
  int status = finish_front_end();
  if (status != 0 || end_frames == 0) return status ? status : 1;

  double elapsed = std::chrono::duration<double>(end_time - start_time).count();
  double fps = double(end_frames - start_frames) / elapsed;
  std::printf("%s: %lld in %.3f s = %.3f per second (%+.3f%% of %.3f)\n",
              drawing ? "frames presented" : "refreshes (window not drawn)",
              (long long)(end_frames - start_frames), elapsed, fps,
              (fps / REFRESH_HZ - 1) * 100, REFRESH_HZ);
  std::printf("CPU: %.3f s in %.3f s = %.2f%% of one core\n",
              end_cpu - start_cpu, elapsed,
              (end_cpu - start_cpu) / elapsed * 100);
  return 0;
}
