#include "tools/shot/sweep.h"

#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/shot/fnv.h"
#include "tools/shot/output_file.h"
#include "tools/shot/render.h"
#include "tools/shot/signal_cleanup.h"

// The core keeps its state in globals, so frames are drawn in parallel by
// worker processes, each into its own ring of slots in shared memory. A
// worker announces a filled slot by writing the frame number to its ready
// pipe; the parent takes frames in order and hands each slot back with a
// token on the worker's token pipe. Every wait is a blocking read.

constexpr uint32_t ANGLES = 256;
constexpr uint32_t FRAMES = ANGLES * ANGLES;
constexpr int SLOTS_PER_WORKER = 4;

struct frame_slot {
  uint8_t pixels[SHOWN_PIXELS];
  uint64_t hash;
};

struct worker {
  pid_t pid = -1;
  int ready = -1;   // the parent's end: frame numbers of filled slots
  int tokens = -1;  // the parent's end: one byte per slot given back
};

static int cpu_count() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? int(online) : 1;
}

// False at the end of the stream or on an error.
static bool read_exact(int fd, void* data, size_t count) {
  auto* bytes = static_cast<uint8_t*>(data);
  while (count > 0) {
    ssize_t done = read(fd, bytes, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    count -= size_t(done);
  }
  return true;
}

static bool write_exact(int fd, const void* data, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (count > 0) {
    ssize_t done = write(fd, bytes, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    count -= size_t(done);
  }
  return true;
}

// Worker `index` of `jobs` draws frames index, index + jobs, ... in order.
[[noreturn]] static void work(uint32_t index, uint32_t jobs, frame_slot* ring,
                              int ready, int tokens) {
  frame_renderer renderer(false);
  uint32_t drawn = 0;
  for (uint32_t frame = index; frame < FRAMES; frame += jobs, ++drawn) {
    if (drawn >= SLOTS_PER_WORKER) {
      uint8_t token;
      if (!read_exact(tokens, &token, 1)) _exit(1);  // the parent is gone
    }
    frame_slot& slot = ring[drawn % SLOTS_PER_WORKER];
    renderer.draw(uint8_t(frame / ANGLES), uint8_t(frame % ANGLES));
    std::memcpy(slot.pixels, renderer.shown_pixels(), SHOWN_PIXELS);
    slot.hash = fnv1a(FNV_OFFSET_BASIS, slot.pixels, SHOWN_PIXELS);
    if (!write_exact(ready, &frame, sizeof frame)) _exit(1);
  }
  _exit(0);
}

static void stop_workers(std::vector<worker>& workers) {
  for (worker& w : workers) {
    if (w.pid > 0) {
      kill(w.pid, SIGKILL);
      waitpid(w.pid, nullptr, 0);
      w.pid = -1;
    }
    if (w.ready >= 0) close(w.ready);
    if (w.tokens >= 0) close(w.tokens);
    w.ready = w.tokens = -1;
  }
}

// Waits for a worker that broke off and says how it ended.
static void report_lost_worker(std::vector<worker>& workers, size_t index) {
  int status = 0;
  pid_t pid = workers[index].pid;
  std::string how = "stopped without finishing its frames";
  if (waitpid(pid, &status, 0) == pid) {
    workers[index].pid = -1;
    if (WIFSIGNALED(status))
      how = std::string("was killed by signal ") +
            std::to_string(WTERMSIG(status)) + " (" +
            strsignal(WTERMSIG(status)) + ")";
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
      how = "exited with status " + std::to_string(WEXITSTATUS(status));
  }
  std::fprintf(stderr, "zcube-shot: sweep worker %zu (process %d) %s\n", index,
               int(pid), how.c_str());
  stop_workers(workers);
}

static bool start_workers(std::vector<worker>& workers, frame_slot* slots) {
  const size_t jobs = workers.size();
  // Every pipe exists before the first fork, so each worker can close all
  // ends but its own two; a worker's death then shows as the end of its
  // ready pipe.
  std::vector<int> ready(2 * jobs, -1), tokens(2 * jobs, -1);
  for (size_t w = 0; w < jobs; ++w) {
    if (pipe(&ready[2 * w]) != 0 || pipe(&tokens[2 * w]) != 0) {
      report_system_error("create", "a pipe for the sweep workers");
      for (int fd : ready)
        if (fd >= 0) close(fd);
      for (int fd : tokens)
        if (fd >= 0) close(fd);
      return false;
    }
  }
  for (size_t w = 0; w < jobs; ++w) {
    workers[w].ready = ready[2 * w];
    workers[w].tokens = tokens[2 * w + 1];
  }
  std::fflush(nullptr);
  bool started = true;
  for (size_t w = 0; w < jobs && started; ++w) {
    pid_t pid = fork();
    if (pid == 0) {
      for (size_t other = 0; other < 2 * jobs; ++other) {
        if (other != 2 * w + 1) close(ready[other]);
        if (other != 2 * w) close(tokens[other]);
      }
      work(uint32_t(w), uint32_t(jobs), slots + w * SLOTS_PER_WORKER,
           ready[2 * w + 1], tokens[2 * w]);
    }
    if (pid < 0) {
      report_system_error("start", "a sweep worker");
      started = false;
    }
    workers[w].pid = pid;
  }
  // The workers' ends stay with the workers alone.
  for (size_t w = 0; w < jobs; ++w) {
    close(ready[2 * w + 1]);
    close(tokens[2 * w]);
  }
  if (!started) stop_workers(workers);
  return started;
}

// Takes every frame in order from the workers' slots.
static bool collect_frames(std::vector<worker>& workers, frame_slot* slots) {
  const uint32_t jobs = uint32_t(workers.size());
  uint64_t all = FNV_OFFSET_BASIS;
  for (uint32_t frame = 0; frame < FRAMES; ++frame) {
    const uint32_t w = frame % jobs;
    const uint32_t drawn = frame / jobs;  // the worker's frames before it
    uint32_t announced;
    if (!read_exact(workers[w].ready, &announced, sizeof announced)) {
      report_lost_worker(workers, w);
      return false;
    }
    if (announced != frame) {
      std::fprintf(stderr,
                   "zcube-shot: sweep worker %u sent frame %u, not %u\n", w,
                   announced, frame);
      stop_workers(workers);
      return false;
    }
    const frame_slot& slot =
        slots[w * SLOTS_PER_WORKER + drawn % SLOTS_PER_WORKER];
    all = fnv1a(all, slot.pixels, SHOWN_PIXELS);
    std::printf("%u %u %016" PRIx64 "\n", frame / ANGLES, frame % ANGLES,
                slot.hash);
    if (std::ferror(stdout)) {
      int error = errno;
      stop_workers(workers);
      if (error == EPIPE) end_by_broken_pipe();
      errno = error;
      report_system_error("write", "standard output");
      return false;
    }
    // The slot is free again, if the worker has a frame left to put there.
    if (frame + SLOTS_PER_WORKER * jobs < FRAMES) {
      uint8_t token = 1;
      if (!write_exact(workers[w].tokens, &token, 1)) {
        report_lost_worker(workers, w);
        return false;
      }
    }
  }
  std::printf("all %016" PRIx64 "\n", all);
  return true;
}

bool run_sweep(int jobs) {
  if (jobs <= 0) jobs = cpu_count();
  const size_t slot_count = size_t(jobs) * SLOTS_PER_WORKER;
  const size_t bytes = slot_count * sizeof(frame_slot);
  void* shared = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) {
    report_system_error("map", "shared memory for the sweep");
    return false;
  }
  auto* slots = static_cast<frame_slot*>(shared);

  // A worker that dies must show as an error, not kill the parent when it
  // hands back a slot; a closed standard output is then seen as EPIPE.
  signal(SIGPIPE, SIG_IGN);
  std::vector<worker> workers(static_cast<size_t>(jobs));
  bool done = start_workers(workers, slots) && collect_frames(workers, slots);
  if (done) {
    for (size_t w = 0; w < workers.size(); ++w) {
      int status = 0;
      if (waitpid(workers[w].pid, &status, 0) != workers[w].pid ||
          !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "zcube-shot: sweep worker %zu failed\n", w);
        done = false;
      }
      workers[w].pid = -1;
      close(workers[w].ready);
      close(workers[w].tokens);
    }
  }
  munmap(shared, bytes);
  if (done && std::fflush(stdout) != 0) {
    if (errno == EPIPE) end_by_broken_pipe();
    report_system_error("write", "standard output");
    done = false;
  }
  return done;
}
