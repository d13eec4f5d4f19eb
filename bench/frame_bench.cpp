// How long a frame takes without the wait for retrace, set against the least
// memory traffic any frame needs, and the span filler on its own.
//
//   zcube-bench                          every benchmark
//   zcube-bench --benchmark_filter=frame the frames and their ratio
//
// The ratio counter of `frame` is frame time / memory floor, both measured
// in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "bench/spans.h"
#include "display/buffers.h"
#include "display/raster.h"
#include "driver/draw_cube.h"
#include "raster/span.h"
#include "raster/triangle.h"
#if defined(ZCUBE_X86_FAST_PATHS)
#include "raster/x86/choice.h"
#include "raster/x86/span_16.h"
#endif

// The display buffer of the copy. Nothing here reads it, so it is visible to
// other files: were it private to this one, the compiler would drop every
// copy into it.
alignas(64) uint8_t bench_display_bytes[VISIBLE_BYTES];

namespace {

constexpr uint8_t CLEAR_COLOUR = 0;
constexpr size_t BLOCK_BYTES = 65536;

alignas(64) uint8_t colour_bytes[BLOCK_BYTES];
alignas(64) int8_t depth_bytes[BLOCK_BYTES];

// The blocks as the frame loop finds them after its first frame.
void install_blocks() {
  back_buffer = colour_bytes;
  depth_buffer = depth_bytes;
  fill_blocks_for_start();
  fill_buffer(back_buffer, CLEAR_COLOUR);
  fill_buffer(depth_buffer, EMPTY_DEPTH);
}

// The least that a frame must move: the copy of the visible raster to the
// display and the two clears, as library calls on the very buffers that the
// frames use, so that both see the same placement in memory.
inline void memory_floor_once() {
  std::memcpy(bench_display_bytes, colour_bytes, VISIBLE_BYTES);
  std::memset(colour_bytes, CLEAR_COLOUR, VISIBLE_BYTES);
  std::memset(depth_bytes, EMPTY_DEPTH, VISIBLE_BYTES);
  benchmark::ClobberMemory();
}

using steady = std::chrono::steady_clock;

double nanoseconds_since(steady::time_point start) {
  return std::chrono::duration<double, std::nano>(steady::now() - start)
      .count();
}

// The mean time of the memory floor over enough rounds to settle it.
double memory_floor_ns() {
  constexpr int WARM_UP = 200, ROUNDS = 20000;
  for (int i = 0; i < WARM_UP; ++i) memory_floor_once();
  steady::time_point start = steady::now();
  for (int i = 0; i < ROUNDS; ++i) memory_floor_once();
  return nanoseconds_since(start) / ROUNDS;
}

// One frame of the loop, minus the wait for retrace: transform, the twelve
// draw calls, the copy to the display (into a buffer of our own, by the
// library copy that the emulated PC makes, without its bookkeeping), the
// clear of the back buffer and the depth clear, cycling through every
// orientation.
void run_frames(benchmark::State& state, void (*draw)()) {
  scene cube;
  build_scene(cube);
  install_blocks();
  uint32_t frame = 0;
  steady::time_point start = steady::now();
  for (auto _ : state) {
    turn_to_scattered(cube, frame++);
    project_scene(cube);
    draw();
    std::memcpy(bench_display_bytes, back_buffer, VISIBLE_BYTES);
    fill_buffer(back_buffer, CLEAR_COLOUR);
    fill_buffer(depth_buffer, EMPTY_DEPTH);
    benchmark::ClobberMemory();
  }
  double frame_ns = nanoseconds_since(start) / double(state.iterations());
  double floor_ns = memory_floor_ns();
  state.counters["floor_ns"] = floor_ns;
  state.counters["ratio"] = frame_ns / floor_ns;
}

void frame(benchmark::State& state) { run_frames(state, draw_cube); }
BENCHMARK(frame);

// Every row drawn by the plain walk and draw_span, whatever the build.
void frame_reference(benchmark::State& state) {
  run_frames(state,
             draw_cube_with<draw_triangle_by<walk_triangle_rows<draw_span>>>);
}
BENCHMARK(frame_reference);

void memory_floor(benchmark::State& state) {
  for (auto _ : state) memory_floor_once();
}
BENCHMARK(memory_floor);

// The spans of a stretch of the scattered walk, one frame's worth each.
struct recorded_frames {
  std::vector<span> spans;
  std::vector<size_t> frame_start;  // index of each frame's first span
  std::vector<int64_t> frame_columns;
};

const recorded_frames& cube_frames() {
  constexpr uint32_t FRAMES = 4096;
  static recorded_frames recorded = [] {
    recorded_frames r;
    scene cube;
    build_scene(cube);
    for (uint32_t i = 0; i < FRAMES; ++i) {
      turn_to_scattered(cube, i);
      r.frame_start.push_back(r.spans.size());
      record_cube_spans(cube, r.spans);
      int64_t columns = 0;
      for (size_t s = r.frame_start.back(); s < r.spans.size(); ++s)
        columns += columns_visited(r.spans[s]);
      r.frame_columns.push_back(columns);
    }
    r.frame_start.push_back(r.spans.size());
    return r;
  }();
  return recorded;
}

// Replays one recorded frame's spans per iteration over freshly cleared
// buffers; only the spans are timed. Reports the time per column visited.
void run_spans(benchmark::State& state,
               void (*fill)(int16_t, int16_t, int16_t, int16_t, int16_t)) {
  const recorded_frames& r = cube_frames();
  const size_t frames = r.frame_columns.size();
  install_blocks();
  size_t frame = 0;
  double total_ns = 0;
  int64_t total_columns = 0;
  for (auto _ : state) {
    steady::time_point start = steady::now();
    for (size_t s = r.frame_start[frame]; s < r.frame_start[frame + 1]; ++s) {
      const span& run = r.spans[s];
      fill(run.x1, run.depth1, run.x2, run.depth2, run.y);
    }
    benchmark::ClobberMemory();
    double ns = nanoseconds_since(start);
    state.SetIterationTime(ns * 1e-9);
    total_ns += ns;
    total_columns += r.frame_columns[frame];
    fill_buffer(back_buffer, CLEAR_COLOUR);
    fill_buffer(depth_buffer, EMPTY_DEPTH);
    frame = (frame + 1) % frames;
  }
  state.counters["ns_per_pixel"] = total_ns / double(total_columns);
  state.counters["pixels"] = double(total_columns) / double(state.iterations());
}

void spans(benchmark::State& state) { run_spans(state, draw_span); }
BENCHMARK(spans)->UseManualTime();

#if defined(ZCUBE_X86_FAST_PATHS)
// The SSE2 span filler of processors without AVX2.
void spans_16(benchmark::State& state) { run_spans(state, draw_span_16); }
BENCHMARK(spans_16)->UseManualTime();

// Whole frames with the rows drawn 16 columns at a time, as on a processor
// without AVX2.
void frame_16(benchmark::State& state) {
  set_span_group_width(16);
  run_frames(state, draw_cube);
  set_span_group_width(32);
}
BENCHMARK(frame_16);
#endif

}  // namespace

BENCHMARK_MAIN();
