#include "tools/shot/script.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "driver/demo.h"
#include "platform/virtual/pc.h"
#include "tools/shot/gif_image.h"
#include "tools/shot/output_file.h"
#include "tools/shot/png_image.h"
#include "tools/shot/script_file.h"

constexpr uint8_t PROMPT_KEY = ' ';
constexpr uint16_t LEFT_BUTTON = 1;

// The frame folder, made when it is missing.
static bool ensure_folder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return true;
  struct stat status;
  if (errno == EEXIST && stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return true;
    errno = ENOTDIR;
  }
  report_system_error("create the folder", path);
  return false;
}

static bool write_pngs(const std::vector<shown_frame>& frames,
                       const std::string& folder) {
  if (!ensure_folder(folder)) return false;
  for (size_t i = 0; i < frames.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04zu.png", i);
    if (!write_file_whole(folder + name, encode_png(frames[i], png_layout{})))
      return false;
  }
  return true;
}

bool run_script(const std::string& script_path, const std::string& output,
                bool gif) {
  std::vector<mouse_state> states;
  if (!read_mouse_script(script_path, states)) return false;

  virtual_pc& pc = reset_pc();
  pc.keyboard.press(PROMPT_KEY);
  // When the script runs out, a click where it left the mouse ends the run.
  mouse_state last = states.empty() ? pc.mouse.current : states.back();
  if (last.buttons == 0) {
    last.buttons = LEFT_BUTTON;
    states.push_back(last);
  }
  pc.mouse.script.assign(states.begin(), states.end());
  demo_main();

  for (const std::string& problem : pc.memory.report())
    std::fprintf(stderr, "zcube-shot: emulated memory: %s\n", problem.c_str());
  if (!pc.memory.report().empty()) return false;

  const std::vector<shown_frame>& frames = pc.screen.frames;
  if (gif) return write_file_whole(output, encode_gif(frames));
  return write_pngs(frames, output);
}
