/*
 * Turns the command line into a shot_options and holds the usage texts. parse_arguments works in
 * two passes: the first collects flags, values and bare words in any order, the second checks
 * which of them may stand together and settles on one mode. The first problem found fills `error`
 * and ends the parse with false; by then `options` may be partly filled, so it is fit for use only
 * after true.
 */
#include "tools/shot/options.h"

#include <cstring>
#include <vector>

// Kept apart from DETAILS so that a usage error can print the short form alone, while --help
// prints both.
const char SYNOPSIS[] =
    "usage: zcube-shot YAW PITCH -o FILE.png [--first] [--scale N] [--aspect]\n"
    "       zcube-shot YAW PITCH -o FILE.png --icon N [--first]\n"
    "       zcube-shot YAW PITCH --raw [--first]\n"
    "       zcube-shot --sweep [--jobs N]\n"
    "       zcube-shot --script FILE (-o DIR | --gif FILE.gif)\n"
    "       zcube-shot --help | --version\n";

// The limits are written out here by hand, while the error messages build theirs from MAX_SCALE,
// MIN_ICON, MAX_ICON and MAX_JOBS; a changed limit needs a change here too. By the palette
// formula, level 63 becomes 255 and level 32 becomes 8191/63, rounded down to 130.
const char DETAILS[] =
    "Renders the cube on the emulated PC with the program's own code.\n"
    "YAW and PITCH are angle steps 0..255 (256 per turn). A frame is drawn\n"
    "as every frame after the first is (background colour 0), or with\n"
    "--first over the start fill (background colour 255).\n"
    "\n"
    "  -o FILE.png  write the frame as an indexed PNG; its palette is the\n"
    "               DAC as shown, each 6-bit level v as (v*255+31)/63\n"
    "  --scale N    enlarge N times (1..16), nearest neighbour: output\n"
    "               pixel (c, r) is source pixel (c/N, r/N)\n"
    "  --aspect     also stretch rows by 1.2, as a 4:3 monitor shows\n"
    "               320x200: 240*N rows, output row r is the source row\n"
    "               under its centre, floor((r+1/2)*200/(240*N))\n"
    "               = floor(5*(2*r+1)/(12*N))\n"
    "  --icon N     an NxN icon (16..512) of the 4:3 picture's middle\n"
    "               240x240: each pixel the mean colour index, rounded,\n"
    "               of the 16x16 points spread evenly over its square\n"
    "  --raw        write the 64000 bytes of display memory to stdout\n"
    "  --sweep      for yaw 0..255, pitch 0..255: a line 'YAW PITCH HASH'\n"
    "               with the FNV-1a 64 hash of the frame's 64000 bytes,\n"
    "               then 'all HASH' over all frames in that order\n"
    "  --jobs N     sweep with N worker processes (default: one per CPU;\n"
    "               the output does not depend on it)\n"
    "  --script FILE  run the program with one key for its prompt and one\n"
    "               mouse state 'X Y BUTTONS' (driver units) per poll from\n"
    "               FILE, '-' for standard input, read as the run polls\n"
    "               ('#' starts a comment; at most 256 bytes a line). The\n"
    "               program reads only the low byte of BUTTONS: the first\n"
    "               state with a button there ends the run, and if none\n"
    "               has, a click after the last does. Each frame is written\n"
    "               as it is shown:\n"
    "  -o DIR       as DIR/frame-0000.png, ..., numbered from 0 with as\n"
    "               many digits as the run needs (4 or more); DIR ends up\n"
    "               holding this run's frames and no others (frame-NNNN.png\n"
    "               of earlier runs go, other files stay), or on any\n"
    "               failure exactly as it was\n"
    "  --gif FILE.gif  as one looping GIF, 2/100 s per frame\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "\n"
    "Files: a new or regular FILE is written beside its place and renamed\n"
    "over it when complete, keeping its permissions, owner and group; one\n"
    "that may be written but not replaced is rewritten in place. A symbolic\n"
    "link is followed and its target replaced. A name for an open\n"
    "descriptor ('-', /dev/stdout, /dev/stderr, /dev/fd/N, ...) is written\n"
    "through it; a FIFO, terminal or device is written straight. A file\n"
    "that may not be written is refused. Nothing temporary is left behind,\n"
    "also when a signal ends the run, and a later run removes what a killed\n"
    "one left. A closed pipe ends the run quietly, by SIGPIPE.\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 bad\n"
    "arguments.\n";

// Accepts plain decimal digits only, with the whole text used and the result within lo..hi. On
// failure `value` keeps what it had, and empty text is a failure.
bool parse_number(const char* text, int lo, int hi, int& value) {
  if (*text == '\0') return false;
  // Leading zeros do not change the value; past them, more digits than hi
  // has cannot be in range.
  while (text[0] == '0' && text[1] != '\0') ++text;
  // At most six digits go on, so the sum below stays within 999999 and cannot overflow an int.
  // "0000000255" has been cut to "255" by now, and "000" to "0". A `hi` above 999999 could not be
  // reached.
  if (std::strlen(text) > 6) return false;
  int result = 0;
  for (const char* p = text; *p; ++p) {
    // Signs, spaces and trailing letters end here, so "+5", "-5" and "5x" are all refused.
    if (*p < '0' || *p > '9') return false;
    result = result * 10 + (*p - '0');
  }
  if (result < lo || result > hi) return false;
  value = result;
  return true;
}

bool parse_arguments(int argc, char** argv, shot_options& options,
                     std::string& error) {
  std::vector<std::string> positional;
  std::vector<std::string> seen;
  bool raw = false, sweep = false, help = false, version = false;
  // These record that an option was given, whatever its value, so the checks after the loop refuse
  // "--icon 64 --scale 1" just as they do a larger scale.
  bool has_output = false, has_gif = false, has_scale = false, has_jobs = false;
  bool has_icon = false;
  std::string gif;

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" is not an option and ends up among the bare words. Values are skipped by the ++i
    // below, so they are not recorded and two options may share the same value.
    if (arg.size() > 1 && arg[0] == '-') {
      for (const std::string& before : seen)
        if (before == arg) {
          error = arg + " given twice";
          return false;
        }
      seen.push_back(arg);
    }
    // Options that take a value.
    if (arg == "-o" || arg == "--gif" || arg == "--scale" || arg == "--jobs" ||
        arg == "--script" || arg == "--icon") {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      // The next word is taken as the value even if it begins with a dash: "-o -x" names the file
      // "-x", and "--scale -1" fails in parse_number.
      const char* value = argv[++i];
      if (arg == "-o") {
        options.output = value;
        has_output = true;
      } else if (arg == "--gif") {
        gif = value;
        has_gif = true;
      } else if (arg == "--script") {
        options.script = value;
      } else if (arg == "--scale") {
        if (!parse_number(value, 1, MAX_SCALE, options.scale)) {
          error =
              "--scale takes a whole number 1.." + std::to_string(MAX_SCALE);
          return false;
        }
        has_scale = true;
      } else if (arg == "--icon") {
        if (!parse_number(value, MIN_ICON, MAX_ICON, options.icon)) {
          error = "--icon takes a whole number " + std::to_string(MIN_ICON) +
                  ".." + std::to_string(MAX_ICON);
          return false;
        }
        has_icon = true;
      } else {
        if (!parse_number(value, 1, MAX_JOBS, options.jobs)) {
          error = "--jobs takes a whole number 1.." + std::to_string(MAX_JOBS);
          return false;
        }
        has_jobs = true;
      }
      // The numeric options have already refused empty text, so this catches -o, --gif and
      // --script. An empty script name must not get past, because `scripted` below is judged by
      // the name being non-empty.
      if (*value == '\0') {
        error = arg + " needs a value";
        return false;
      }
    } else if (arg == "--first") {
      options.first = true;
    } else if (arg == "--aspect") {
      options.aspect = true;
    } else if (arg == "--raw") {
      raw = true;
    } else if (arg == "--sweep") {
      sweep = true;
    } else if (arg == "-h" || arg == "--help") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A negative angle such as "-5" also lands here, as an unknown option.
      error = "unknown option " + arg;
      return false;
    } else {
      positional.push_back(arg);
    }
  }

  bool scripted = !options.script.empty();
  if (help || version) {
    // The program name and one option make 2, so any further word is refused, even one that would
    // be valid elsewhere.
    if (argc != 2) {
      error = std::string(help ? "--help" : "--version") + " stands alone";
      return false;
    }
    options.mode = help ? shot_mode::help : shot_mode::version;
    return true;
  }
  // The three conditions add up as 0 or 1 each, and exactly one must hold. No arguments give 0 and
  // "10 20 --sweep" gives 2; both are refused.
  if (sweep + scripted + !positional.empty() != 1) {
    error = "give YAW PITCH, --sweep or --script FILE";
    return false;
  }
  // Checked before the modes part, so that one test covers both scripts and single frames.
  if (!sweep && has_jobs) {
    error = "--jobs goes with --sweep";
    return false;
  }
  if (!positional.empty() && positional.size() != 2) {
    error = "give two angles, YAW and PITCH";
    return false;
  }
  if (sweep) {
    if (has_output || has_gif || raw || options.first || has_scale ||
        options.aspect || has_icon) {
      error = "--sweep takes only --jobs";
      return false;
    }
    options.mode = shot_mode::sweep;
    return true;
  }
  if (scripted) {
    if (raw || options.first || has_scale || options.aspect || has_icon) {
      error = "--script takes only -o DIR or --gif FILE";
      return false;
    }
    // Equal means both or neither was given.
    if (has_output == has_gif) {
      error = "--script needs one of -o DIR and --gif FILE";
      return false;
    }
    if (has_gif) {
      // Both script modes hand their destination on in `output`; the mode tells run() which kind
      // it is.
      options.output = gif;
      options.mode = shot_mode::script_gif;
    } else {
      if (options.output == "-") {
        error = "-o DIR takes a folder; --gif - writes to standard output";
        return false;
      }
      options.mode = shot_mode::script_pngs;
    }
    return true;
  }
  // The range 0..255 is what lets the casts to uint8_t in main.cpp keep the value unchanged.
  if (!parse_number(positional[0].c_str(), 0, 255, options.yaw) ||
      !parse_number(positional[1].c_str(), 0, 255, options.pitch)) {
    error = "YAW and PITCH are whole numbers 0..255";
    return false;
  }
  if (has_gif) {
    error = "--gif goes with --script";
    return false;
  }
  // Again both or neither: a single frame goes either to a PNG file or raw to standard output.
  if (has_output == raw) {
    error = "give one of -o FILE.png and --raw";
    return false;
  }
  // These shape only the PNG picture. --first is left out of the test because it changes the
  // drawing itself and so suits raw output too.
  if (raw && (has_scale || options.aspect || has_icon)) {
    error = "--scale, --aspect and --icon go with -o FILE.png";
    return false;
  }
  if (has_icon && (has_scale || options.aspect)) {
    error = "--icon takes no --scale or --aspect";
    return false;
  }
  options.mode = raw ? shot_mode::raw : shot_mode::png;
  return true;
}
