// The emulated PC as a person uses it on Windows: console text and keys in
// the console, the screen in a window, the mouse from the pointer.
#pragma once

#include "platform/virtual/pc.h"

// Attaches the console and the window to the machine's devices. Call after
// start_video() succeeded, before the program runs. With
// `keys_without_console` every key read is answered with Enter and the
// console is never read: the prompt goes on to the window at once.
void connect_front_end(virtual_pc& pc, bool keys_without_console = false);

// After the program has returned: closes what is still open and gives the
// process's exit status.
int finish_front_end();
