// The emulated PC as a person uses it on Linux: console text and keys on the
// terminal, the screen in a window, the mouse from the window's pointer.
#pragma once

#include "platform/virtual/pc.h"

// Attaches the terminal and the window to the machine's devices. Call after
// start_video() succeeded, before the program runs. With
// `keys_without_terminal` every key read is answered with Enter and the
// terminal is never read: the prompt goes on to the window at once, as a
// tap on the web page does.
void connect_front_end(virtual_pc& pc, bool keys_without_terminal = false);

// After the program has returned: closes what is still open and gives the
// process's exit status; a stop signal that ended the run ends the process
// by that signal.
int finish_front_end();
