// zcube-shot: the program's frames without a screen, drawn by its own code
// on the emulated PC.
#include <cstdio>
#include <string>

#include "tools/shot/options.h"
#include "tools/shot/output_file.h"
#include "tools/shot/png_image.h"
#include "tools/shot/render.h"
#include "tools/shot/script.h"
#include "tools/shot/sweep.h"

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

int main(int argc, char** argv) {
  shot_options options;
  std::string error;
  if (!parse_arguments(argc, argv, options, error)) {
    std::fprintf(stderr, "zcube-shot: %s\n%s", error.c_str(), SYNOPSIS);
    return EXIT_USAGE;
  }
  switch (options.mode) {
    case shot_mode::help:
      std::printf("%s\n%s", SYNOPSIS, DETAILS);
      return 0;
    case shot_mode::version:
      std::printf("zcube-shot %s\n", ZCUBE_VERSION);
      return 0;
    case shot_mode::png: {
      shown_frame frame = render_frame(uint8_t(options.yaw),
                                       uint8_t(options.pitch), options.first);
      png_layout layout{options.scale, options.aspect};
      return write_file_whole(options.output, encode_png(frame, layout))
                 ? 0
                 : EXIT_FAILED;
    }
    case shot_mode::raw: {
      shown_frame frame = render_frame(uint8_t(options.yaw),
                                       uint8_t(options.pitch), options.first);
      return write_stdout(frame.pixels.data(), frame.pixels.size())
                 ? 0
                 : EXIT_FAILED;
    }
    case shot_mode::sweep:
      return run_sweep(options.jobs) ? 0 : EXIT_FAILED;
    case shot_mode::script_pngs:
    case shot_mode::script_gif:
      return run_script(options.script, options.output,
                        options.mode == shot_mode::script_gif)
                 ? 0
                 : EXIT_FAILED;
  }
  return EXIT_FAILED;
}
