#include "tools/shot/script.h"

#include <cerrno>
#include <cstdio>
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

// Runs the program, each poll taking the next state of `script` just before
// the program sees it, and hands each frame to `sink` as it is shown. The
// first state with a button ends the run; when the script ends without one,
// a click where the last state left the mouse does. After a failure, the
// sink's or the script's, the run ends at its next poll.
template <typename sink_type>
static bool run_into(sink_type& sink, mouse_script& script) {
  virtual_pc& pc = the_pc();
  bool failed = false;
  bool script_ended = false;
  pc.screen.keep_frames = false;
  pc.screen.on_frame = [&](const shown_frame& frame) {
    if (failed) return;
    bool added = false;
    try {
      added = sink.add(frame);
    } catch (const std::bad_alloc&) {
      added = sink.fail(ENOMEM);
    }
    if (!added) failed = true;
  };
  pc.mouse.before_poll = [&] {
    mouse_state next;
    if (!failed && !script_ended) {
      switch (script.next(next)) {
        case mouse_script::result::state:
          pc.mouse.move_to(next.x, next.y);
          pc.mouse.current.buttons = next.buttons;
          script_ended = ends_the_run(next);
          return;
        case mouse_script::result::end:
          break;
        case mouse_script::result::failed:
          failed = true;
          break;
      }
    }
    script_ended = true;
    pc.mouse.current.buttons = LEFT_BUTTON;
  };
  pc.keyboard.press(PROMPT_KEY);
  demo_main();
  pc.screen.on_frame = nullptr;
  pc.mouse.before_poll = nullptr;

  for (const std::string& problem : pc.memory.report())
    std::fprintf(stderr, "zcube-shot: emulated memory: %s\n", problem.c_str());
  if (failed || !pc.memory.report().empty()) return false;
  return sink.finish();
}

// The GIF and its file as one sink. Each image goes out as soon as it is
// made, so that a reader on a pipe sees the frames as they come.
struct gif_sink {
  output_file file;
  gif_writer gif{file};

  bool add(const shown_frame& frame) { return gif.add(frame) && file.flush(); }
  bool fail(int error) { return file.fail(error); }
  bool finish() { return gif.finish() && file.finish(); }
};

bool run_script(const std::string& script_path, const std::string& output,
                bool gif) {
  mouse_script script;
  if (!script.open(script_path)) return false;
  reset_pc();
  if (gif) {
    gif_sink sink;
    return sink.file.open(output) && run_into(sink, script);
  }
  frame_folder folder;
  return folder.open(output) && run_into(folder, script);
}
