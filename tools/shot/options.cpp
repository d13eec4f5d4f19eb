#include "tools/shot/options.h"

#include <getopt.h>

#include <cstring>
#include <vector>

const char SYNOPSIS[] =
    "usage: zcube-shot YAW PITCH -o FILE.png [--first] [--scale N] [--aspect]\n"
    "       zcube-shot YAW PITCH -o FILE.png --icon N [--first]\n"
    "       zcube-shot YAW PITCH --raw [--first]\n"
    "       zcube-shot --sweep [--jobs N]\n"
    "       zcube-shot --script FILE (-o DIR | --gif FILE.gif)\n"
    "       zcube-shot --help | --version\n";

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

bool parse_number(const char* text, int lo, int hi, int& value) {
  if (*text == '\0') return false;
  // Leading zeros do not change the value; past them, more digits than hi
  // has cannot be in range.
  while (text[0] == '0' && text[1] != '\0') ++text;
  if (std::strlen(text) > 6) return false;
  int result = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    result = result * 10 + (*p - '0');
  }
  if (result < lo || result > hi) return false;
  value = result;
  return true;
}

// What each option takes: a name (the short form's letter, if it has one,
// stands for it), and for a number its range.
enum option_id {
  OUTPUT,
  GIF,
  SCRIPT,
  SCALE,
  ICON,
  JOBS,
  FIRST,
  ASPECT,
  RAW,
  SWEEP,
  HELP,
  VERSION,
  OPTION_COUNT
};
struct option_form {
  const char* name;
  int value;   // no_argument or required_argument
  int lo, hi;  // for a whole number; hi is 0 for other values
};
// getopt_long's codes for the long forms, clear of its own and of letters.
constexpr int LONG_CODE = 256;
static const option_form OPTIONS[OPTION_COUNT] = {
    {"-o", required_argument, 0, 0},
    {"--gif", required_argument, 0, 0},
    {"--script", required_argument, 0, 0},
    {"--scale", required_argument, 1, MAX_SCALE},
    {"--icon", required_argument, MIN_ICON, MAX_ICON},
    {"--jobs", required_argument, 1, MAX_JOBS},
    {"--first", no_argument, 0, 0},
    {"--aspect", no_argument, 0, 0},
    {"--raw", no_argument, 0, 0},
    {"--sweep", no_argument, 0, 0},
    {"--help", no_argument, 0, 0},
    {"--version", no_argument, 0, 0},
};

bool parse_arguments(int argc, char** argv, shot_options& options,
                     std::string& error) {
  option long_options[OPTION_COUNT + 1] = {};
  for (int id = 0, at = 0; id < OPTION_COUNT; ++id)
    if (OPTIONS[id].name[1] == '-')
      long_options[at++] = {OPTIONS[id].name + 2, OPTIONS[id].value, nullptr,
                            LONG_CODE + id};
  const char* given[OPTION_COUNT] = {};
  int values[OPTION_COUNT] = {};
  std::vector<const char*> angles;
  opterr = 0;
  optind = 0;  // a fresh scan
  // "-" first: words that are not options come in order, as code 1.
  for (int id;
       (id = getopt_long(argc, argv, "-:o:h", long_options, nullptr)) != -1;) {
    if (id == 1) {
      angles.push_back(optarg);
      continue;
    }
    if (id == '?') {
      error = "unknown option " + std::string(argv[optind - 1]);
      return false;
    }
    if (id == ':') id = optopt;
    id = id == 'o' ? OUTPUT : id == 'h' ? HELP : id - LONG_CODE;
    const option_form& form = OPTIONS[id];
    if (form.value == required_argument && (!optarg || *optarg == '\0')) {
      error = std::string(form.name) + " needs a value";
      return false;
    }
    if (given[id]) {
      error = std::string(form.name) + " given twice";
      return false;
    }
    given[id] = optarg && form.value == required_argument ? optarg : "";
    if (form.hi > 0 && !parse_number(optarg, form.lo, form.hi, values[id])) {
      error = std::string(form.name) + " takes a whole number " +
              std::to_string(form.lo) + ".." + std::to_string(form.hi);
      return false;
    }
  }
  const int positional = int(angles.size());
  options.first = given[FIRST];
  options.aspect = given[ASPECT];
  if (given[OUTPUT]) options.output = given[OUTPUT];
  if (given[SCRIPT]) options.script = given[SCRIPT];
  if (given[SCALE]) options.scale = values[SCALE];
  options.icon = values[ICON];
  options.jobs = values[JOBS];

  if (given[HELP] || given[VERSION]) {
    if (argc != 2) {
      error =
          std::string(given[HELP] ? "--help" : "--version") + " stands alone";
      return false;
    }
    options.mode = given[HELP] ? shot_mode::help : shot_mode::version;
    return true;
  }
  if ((given[SWEEP] != nullptr) + (given[SCRIPT] != nullptr) +
          (positional > 0) !=
      1) {
    error = "give YAW PITCH, --sweep or --script FILE";
    return false;
  }
  if (!given[SWEEP] && given[JOBS]) {
    error = "--jobs goes with --sweep";
    return false;
  }
  if (positional > 0 && positional != 2) {
    error = "give two angles, YAW and PITCH";
    return false;
  }
  const bool drawing =
      given[FIRST] || given[SCALE] || given[ASPECT] || given[ICON];
  if (given[SWEEP]) {
    if (given[OUTPUT] || given[GIF] || given[RAW] || drawing) {
      error = "--sweep takes only --jobs";
      return false;
    }
    options.mode = shot_mode::sweep;
    return true;
  }
  if (given[SCRIPT]) {
    if (given[RAW] || drawing) {
      error = "--script takes only -o DIR or --gif FILE";
      return false;
    }
    if (!given[OUTPUT] == !given[GIF]) {
      error = "--script needs one of -o DIR and --gif FILE";
      return false;
    }
    if (given[GIF]) {
      options.output = given[GIF];
      options.mode = shot_mode::script_gif;
    } else if (options.output == "-") {
      error = "-o DIR takes a folder; --gif - writes to standard output";
      return false;
    } else {
      options.mode = shot_mode::script_pngs;
    }
    return true;
  }
  if (!parse_number(angles[0], 0, 255, options.yaw) ||
      !parse_number(angles[1], 0, 255, options.pitch)) {
    error = "YAW and PITCH are whole numbers 0..255";
    return false;
  }
  if (given[GIF]) {
    error = "--gif goes with --script";
    return false;
  }
  if (!given[OUTPUT] == !given[RAW]) {
    error = "give one of -o FILE.png and --raw";
    return false;
  }
  if (given[RAW] && (given[SCALE] || given[ASPECT] || given[ICON])) {
    error = "--scale, --aspect and --icon go with -o FILE.png";
    return false;
  }
  if (given[ICON] && (given[SCALE] || given[ASPECT])) {
    error = "--icon takes no --scale or --aspect";
    return false;
  }
  options.mode = given[RAW] ? shot_mode::raw : shot_mode::png;
  return true;
}
