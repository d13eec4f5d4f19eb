// zcube-shot: the program's frames without a screen, drawn by its own code
// on the emulated PC.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tools/shot/options.h"
#include "tools/shot/output_file.h"
#include "tools/shot/png_image.h"
#include "tools/shot/render.h"
#include "tools/shot/script.h"
#include "tools/shot/signal_cleanup.h"
#include "tools/shot/sweep.h"

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

static bool write_png(const shot_options& options) {
  shown_frame frame =
      render_frame(uint8_t(options.yaw), uint8_t(options.pitch), options.first);
  std::vector<uint8_t> bytes;
  // A nonzero icon size selects the icon encoder, which gets neither scale nor aspect;
  // parse_arguments refuses them together.
  bool encoded =
      options.icon
          ? encode_icon_png(frame, options.icon, bytes)
          : encode_png(frame, png_layout{options.scale, options.aspect}, bytes);
  if (!encoded) {
    // Failure to encode is reported as lack of memory, through errno as for a failed system call.
    errno = ENOMEM;
    report_system_error("write", options.output);
    return false;
  }
  return write_file_whole(options.output, bytes);
}

// Carries out the one mode parse_arguments chose; the result becomes the exit status, true for 0
// and false for EXIT_FAILED.
static bool run(const shot_options& options) {
  switch (options.mode) {
    case shot_mode::help:
      std::printf("%s\n%s", SYNOPSIS, DETAILS);
      return true;
    case shot_mode::version:
      std::printf("zcube-shot %s\n", ZCUBE_VERSION);
      return true;
    case shot_mode::png:
      return write_png(options);
    case shot_mode::raw: {
      shown_frame frame = render_frame(uint8_t(options.yaw),
                                       uint8_t(options.pitch), options.first);
      return write_stdout(frame.pixels.data(), frame.pixels.size());
    }
    case shot_mode::sweep:
      return run_sweep(options.jobs);
    case shot_mode::script_pngs:
    case shot_mode::script_gif:
      return run_script(options.script, options.output,
                        options.mode == shot_mode::script_gif);
  }
  // Reached only if the mode matches no case above.
  return false;
}

int main(int argc, char** argv) {
  shot_options options;
  std::string error;
  if (!parse_arguments(argc, argv, options, error)) {
    // SYNOPSIS ends with its own newline, so the format adds none.
    std::fprintf(stderr, "zcube-shot: %s\n%s", error.c_str(), SYNOPSIS);
    return EXIT_USAGE;
  }
  // Has to come before run(), because a frame folder registers its temporary for removal on a
  // signal as soon as it is made.
  install_signal_cleanup();
  try {
    // The try block lets destructors run before the message is printed: an unfinished
    // frame_folder, for one, discards its temporary as the exception passes.
    return run(options) ? 0 : EXIT_FAILED;
  } catch (const std::bad_alloc&) {
    // Whatever was being written has been discarded on the way out.
    bool to_file = options.mode == shot_mode::png ||
                   options.mode == shot_mode::script_pngs ||
                   options.mode == shot_mode::script_gif;
    // The other modes have no output name, so the message speaks of standard output.
    std::fprintf(stderr, "zcube-shot: cannot write %s: %s\n",
                 to_file ? options.output.c_str() : "standard output",
                 std::strerror(ENOMEM));
    return EXIT_FAILED;
  }
}
