// The terminal side of the program: console text on standard output, keys
// from standard input, and a way out on SIGINT, SIGTERM, SIGHUP and SIGQUIT
// that leaves the terminal as it was found; a stop (SIGTSTP) at the key
// read gives the terminal back until the program continues.
#pragma once

#include <cstdint>

// Opens /dev/null onto any of descriptors 0, 1 and 2 that is closed, so
// that nothing opened later (the display connection) takes their place.
// Call first of all.
void keep_standard_descriptors_open();

// Sets up standard output (unbuffered on a terminal) and the stop signals.
void open_terminal();

void write_console(const char* text);

// One key as a PC keyboard read yields it. On a terminal the input is raw
// (no line editing, no echo, no signal keys) for the read only; from a file
// or a pipe a key is the next byte and the end of the input reads as Esc.
// A stop signal during the wait ends the process at once.
uint16_t read_terminal_key();

// The stop signal that has arrived (SIGINT, SIGTERM, SIGHUP, SIGQUIT), or
// 0. The
// window's event loop ends the run as a mouse button would when it is set.
int stop_signal();

// Ends the process the way `signal` does by default, with the terminal
// settings put back first; the shell sees status 128 + signal.
[[noreturn]] void end_by_signal(int signal);
