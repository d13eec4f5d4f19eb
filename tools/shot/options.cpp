/*
 * Turns a command line into a filled-in options structure, or into one sentence saying why it
 * cannot be run. The scan records each option as a bit and its text as a pointer, and the set of
 * bits is then matched against a table of permitted combinations. Only after a combination matches
 * are numbers converted and results stored, so a wrong mix of options is reported before a number
 * out of range. The option identifiers tie the tables, the bits and the stored texts together by
 * position. The help texts are separate literals that must be kept in step by hand.
 */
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

// The ranges here are typed out, while the parser takes its limits from OPTIONS, so a changed
// limit must be changed in both places.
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
    "               ('#' starts a comment; at most 256 bytes a line, not\n"
    "               counting its end, LF or CR LF). The\n"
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
    "Files: a new or regular FILE is written unnamed in its folder and\n"
    "linked into place when complete, keeping the permissions, owner and\n"
    "group of the one it replaces; one that may be written but not replaced\n"
    "(a mount point, say) is rewritten in place. A symbolic link is\n"
    "followed and its target replaced. A name for an open descriptor ('-',\n"
    "/dev/stdout, /dev/stderr, /dev/fd/N, ...) is written through it; a\n"
    "FIFO, terminal or device is written straight. A file that may not be\n"
    "written is refused. Runs into one folder take turns. A signal that\n"
    "ends the run leaves the output as it was and nothing temporary; a\n"
    "later run puts back what a killed one set aside. A closed pipe ends\n"
    "the run quietly, by SIGPIPE.\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 bad\n"
    "arguments.\n";

// Accepts decimal digits only: an empty text, a sign, a space or a trailing letter gives false.
// `value` is written only on success, so a caller's default survives a refusal. "0255" is cut to
// "255" and builds up as 2, 25, 255.
bool parse_number(const char* text, int lo, int hi, int& value) {
  if (*text == '\0') return false;
  // Leading zeros do not change the value; past them, more digits than hi
  // has cannot be in range.
  while (text[0] == '0' && text[1] != '\0') ++text;
  // Six digits reach at most 999999, so the sum below cannot overflow an int. It also means that
  // no `hi` above 999999 could ever be reached.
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

// The options, in the order of the bits that say which were given; ANGLES
// is YAW PITCH.
enum : int {
  // These values index OPTIONS and the array of option texts, so a new entry must go at the same
  // position in OPTIONS.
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
  OPTION_COUNT,
  // Shares the number of OPTION_COUNT, one past the last real option: it is good as a bit, but
  // must not be used as an index into OPTIONS or the option texts.
  ANGLES = OPTION_COUNT
};
struct option_form {
  const char* name;  // a short form, "-o", has no long one
  int value;         // no_argument or required_argument
  int lo, hi;        // for a whole number; hi is 0 for other values
};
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
// getopt_long's codes for the long forms, clear of its own and of letters.
constexpr int LONG_CODE = 256;

// What each command form needs and what more it takes, as in SYNOPSIS.
constexpr unsigned bit(int option) { return 1u << option; }
// A form matches when every bit of `needs` is given and nothing outside `needs` and `takes` is.
struct command_form {
  shot_mode mode;
  unsigned needs, takes;
};
// No set of options fits two rows. The two png rows stay apart because the second needs ICON and
// the first does not allow it, which is also why --icon with --scale is refused.
static const command_form FORMS[] = {
    {shot_mode::png, bit(ANGLES) | bit(OUTPUT),
     bit(FIRST) | bit(SCALE) | bit(ASPECT)},
    {shot_mode::png, bit(ANGLES) | bit(OUTPUT) | bit(ICON), bit(FIRST)},
    {shot_mode::raw, bit(ANGLES) | bit(RAW), bit(FIRST)},
    {shot_mode::sweep, bit(SWEEP), bit(JOBS)},
    {shot_mode::script_pngs, bit(SCRIPT) | bit(OUTPUT), 0},
    {shot_mode::script_gif, bit(SCRIPT) | bit(GIF), 0},
    {shot_mode::help, bit(HELP), 0},
    {shot_mode::version, bit(VERSION), 0},
};

// On false, `error` holds the reason and `options` may be partly filled, for instance with a yaw
// whose pitch was refused, so it should not be used then.
bool parse_arguments(int argc, char** argv, shot_options& options,
                     std::string& error) {
  // "-o" has no long form and is skipped, so the filled entries are packed with `at` rather than
  // placed by `id`. The zeroed entry that getopt_long needs as an end mark is left over after
  // them.
  option long_options[OPTION_COUNT + 1] = {};
  for (int id = 0, at = 0; id < OPTION_COUNT; ++id)
    if (OPTIONS[id].name[1] == '-')
      long_options[at++] = {OPTIONS[id].name + 2, OPTIONS[id].value, nullptr,
                            LONG_CODE + id};
  // Points into argv without copying; an entry stays null when its option is absent or takes no
  // value.
  const char* values[OPTION_COUNT] = {};
  std::vector<const char*> angles;
  unsigned given = 0;
  // Keeps getopt from printing its own messages, since errors are returned through `error`.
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
    // The leading ':' in the option string reports a missing value this way, with the option's
    // code in optopt. Restoring that code lets the check below name the option.
    if (id == ':') id = optopt;
    // Brings short and long spellings to one identifier: --gif arrives as 257 and becomes 1. As -h
    // and --help both become HELP, giving both counts as a repeat.
    id = id == 'o' ? OUTPUT : id == 'h' ? HELP : id - LONG_CODE;
    const option_form& form = OPTIONS[id];
    // Also catches a value that is present but empty, as in "--scale=".
    if (form.value == required_argument && (!optarg || *optarg == '\0')) {
      error = std::string(form.name) + " needs a value";
      return false;
    }
    if (given & bit(id)) {
      error = std::string(form.name) + " given twice";
      return false;
    }
    given |= bit(id);
    values[id] = optarg;
  }
  // One angle or three leave the bit clear, so no form that needs angles can match.
  if (angles.size() == 2) given |= bit(ANGLES);
  const command_form* form = nullptr;
  for (const command_form& f : FORMS)
    if ((given & f.needs) == f.needs && (given & ~(f.needs | f.takes)) == 0)
      form = &f;
  // Tested before the missing form, because a wrong number of angles would otherwise get the
  // vaguer message.
  if (angles.size() != 0 && angles.size() != 2) {
    error = "give two angles, YAW and PITCH";
    return false;
  }
  if (!form) {
    error = "the options make none of the forms below";
    return false;
  }
  // An option that was not given has a null text and leaves its field in `options` as the caller
  // set it.
  for (int id : {SCALE, ICON, JOBS}) {
    const option_form& number = OPTIONS[id];
    int& value = id == SCALE  ? options.scale
                 : id == ICON ? options.icon
                              : options.jobs;
    if (values[id] && !parse_number(values[id], number.lo, number.hi, value)) {
      error = std::string(number.name) + " takes a whole number " +
              std::to_string(number.lo) + ".." + std::to_string(number.hi);
      return false;
    }
  }
  if (angles.size() == 2 && (!parse_number(angles[0], 0, 255, options.yaw) ||
                             !parse_number(angles[1], 0, 255, options.pitch))) {
    error = "YAW and PITCH are whole numbers 0..255";
    return false;
  }
  options.mode = form->mode;
  options.first = given & bit(FIRST);
  options.aspect = given & bit(ASPECT);
  options.script = values[SCRIPT] ? values[SCRIPT] : "";
  // Forms without an output, such as --raw or --sweep, find a null here and store an empty string.
  const char* output =
      values[form->mode == shot_mode::script_gif ? GIF : OUTPUT];
  options.output = output ? output : "";
  // Refused for a folder only; with a single PNG or a GIF, "-" is passed on as the output name.
  if (form->mode == shot_mode::script_pngs && options.output == "-") {
    error = "-o DIR takes a folder; --gif - writes to standard output";
    return false;
  }
  return true;
}
