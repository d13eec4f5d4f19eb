// The program's own run, driven by a file of mouse states.
#pragma once

#include <string>

// Runs the program on the emulated PC: one key answers its prompt, each
// poll of the mouse takes the next state from `script_path`, and a button
// press after the last one ends it. Writes every shown frame as numbered
// PNGs into the folder `output` or, with `gif`, as one animated GIF file.
// Returns false after saying why on stderr.
bool run_script(const std::string& script_path, const std::string& output,
                bool gif);
