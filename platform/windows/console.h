// The console side of the program on Windows: text on standard output and
// keys from standard input, read from the console as a PC keyboard read
// yields them.
#pragma once

#include <cstdint>

// Standard output unbuffered, so that each text is out before the key read
// that follows it.
void open_console();

// Lets go of a console that was made for this process alone (the program
// was started from Explorer or a shortcut, not from a command prompt), so
// that its window goes away.
void leave_own_console();

void write_console(const char* text);

// One key as a PC keyboard read yields it: its character code, or 0 for a
// key without one (arrows, function keys), whose scan code the next read
// yields at once. Ctrl-C is a key like any other during the read. When
// standard input is not a console a key is its next byte, and the end of
// the input, or an input that cannot be read, reads as Esc.
uint16_t read_console_key();
