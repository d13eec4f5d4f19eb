// The command line of zcube-shot.
#pragma once

#include <string>

enum class shot_mode {
  help,
  version,
  png,
  raw,
  sweep,
  script_pngs,
  script_gif
};

struct shot_options {
  shot_mode mode = shot_mode::help;
  int yaw = 0;
  int pitch = 0;
  bool first = false;
  int scale = 1;
  bool aspect = false;
  int icon = 0;        // the side of a square icon, or 0 for the whole frame
  std::string output;  // the PNG file, the frame folder or the GIF file
  std::string script;
  int jobs = 0;  // sweep workers; 0 for one per CPU
};

constexpr int MAX_SCALE = 16;
constexpr int MAX_JOBS = 256;
constexpr int MIN_ICON = 16;
constexpr int MAX_ICON = 512;

// The command forms, and what follows them in --help.
extern const char SYNOPSIS[];
extern const char DETAILS[];

// A whole decimal number lo..hi and nothing else, leading zeros allowed (hi
// below 1000000).
bool parse_number(const char* text, int lo, int hi, int& value);

// Fills `options` from the command line; on a bad one returns false with
// the reason in `error`.
bool parse_arguments(int argc, char** argv, shot_options& options,
                     std::string& error);
