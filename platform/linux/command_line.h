// zcube's own options, answered before the terminal or a window is touched.
#pragma once

// With no arguments, or with --window alone, returns false: the program is
// to run, and `window_at_once` says whether the front end answers its
// prompt itself. Otherwise answers --help or --version on standard output,
// or anything else with the usage on standard error, and returns true with
// the exit status.
bool answer_command_line(int argc, char** argv, int& status,
                         bool& window_at_once);
