// zcube's own options, answered before the console or a window is touched.
// The options are the same on every desktop; what --help says of the
// platform (its exit statuses, how a run is ended from outside) is the
// front end's own.
#pragma once

// With no arguments, or with --window alone, returns false: the program is
// to run, and `window_at_once` says whether the front end answers its
// prompt itself. Otherwise answers --help (the usage, then `details`) or
// --version on standard output, or anything else with the usage on
// standard error, and returns true with the exit status.
bool answer_command_line(int argc, char** argv, const char* details,
                         int& status, bool& window_at_once);
