#include "tools/shot/script.h"

#include <cerrno>
#include <cstdio>
#include <deque>
#include <new>

#include "driver/demo.h"
#include "platform/virtual/pc.h"
#include "tools/shot/frame_folder.h"
#include "tools/shot/gif_image.h"
#include "tools/shot/output_file.h"
#include "tools/shot/script_file.h"

constexpr uint8_t PROMPT_KEY = ' ';
constexpr uint16_t LEFT_BUTTON = 1;

// The program reads only the low byte of the button state.
static bool ends_the_run(const mouse_state& state) {
  return (state.buttons & 0xFF) != 0;
}

// The states the run polls: those up to the first that ends it, and when
// none does, a click where the last one left the mouse. One frame is shown
// before each poll, so this is also the number of frames.
static void states_until_the_end(std::deque<mouse_state>& states,
                                 const mouse_state& at_start) {
  for (size_t i = 0; i < states.size(); ++i)
    if (ends_the_run(states[i])) {
      states.resize(i + 1);
      return;
    }
  mouse_state last = states.empty() ? at_start : states.back();
  last.buttons = LEFT_BUTTON;
  states.push_back(last);
}

// Runs the program with `states`, handing each frame to `sink` as it is
// shown. After a failure the run ends at its next poll.
template <typename sink_type>
static bool run_into(sink_type& sink, std::deque<mouse_state>& states) {
  virtual_pc& pc = the_pc();
  bool failed = false;
  pc.screen.keep_frames = false;
  pc.screen.on_frame = [&](const shown_frame& frame) {
    if (failed) return;
    bool added = false;
    try {
      added = sink.add(frame);
    } catch (const std::bad_alloc&) {
      added = sink.fail(ENOMEM);
    }
    if (added) return;
    failed = true;
    pc.mouse.script.clear();
    pc.mouse.current.buttons = LEFT_BUTTON;
  };
  pc.keyboard.press(PROMPT_KEY);
  pc.mouse.script = std::move(states);
  demo_main();
  pc.screen.on_frame = nullptr;

  for (const std::string& problem : pc.memory.report())
    std::fprintf(stderr, "zcube-shot: emulated memory: %s\n", problem.c_str());
  if (failed || !pc.memory.report().empty()) return false;
  return sink.finish();
}

// The GIF and its file as one sink.
struct gif_sink {
  output_file file;
  gif_writer gif{file};

  bool add(const shown_frame& frame) { return gif.add(frame); }
  bool fail(int error) { return file.fail(error); }
  bool finish() { return gif.finish() && file.finish(); }
};

bool run_script(const std::string& script_path, const std::string& output,
                bool gif) {
  std::deque<mouse_state> states;
  if (!read_mouse_script(script_path, states)) return false;
  virtual_pc& pc = reset_pc();
  states_until_the_end(states, pc.mouse.current);

  if (gif) {
    gif_sink sink;
    return sink.file.open(output) && run_into(sink, states);
  }
  frame_folder folder;
  return folder.open(output, states.size()) && run_into(folder, states);
}
