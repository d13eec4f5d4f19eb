// The program's own run, driven by a file of mouse states.
#pragma once

#include <string>

// Runs the program on the emulated PC: one key answers its prompt, each
// poll of the mouse takes the next state from `script_path` ("-" for
// standard input), read only as the poll comes, and when the states run out
// without a button (in the low byte of the button state, the only one the
// program reads), a click ends the run. Writes every frame as it is shown,
// as numbered PNGs into the folder `output` or, with `gif`, into one
// animated GIF file. Returns false after saying why on stderr.
bool run_script(const std::string& script_path, const std::string& output,
                bool gif);
