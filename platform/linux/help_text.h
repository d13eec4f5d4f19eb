// What zcube --help says on Linux after the usage line.
#pragma once

// Holds one string joined from adjacent literals, so each line needs its own \n, and the leading
// one leaves a blank line after the usage line. The signal statuses are what a shell reports, 128
// plus the signal's number: SIGINT is 2, giving 130, and SIGTERM is 15, giving 143. Keep the
// options and statuses here in step with answer_command_line and finish_front_end.
inline constexpr char LINUX_HELP[] =
    "\n"
    "Shows a solid cube, shaded by depth, in a window that behaves like a\n"
    "VGA PC, and lets the mouse turn it. zcube first prints its title on\n"
    "the terminal and waits for a key: Esc ends it, any other key opens\n"
    "the window. With --window (as from the menu) the window opens at\n"
    "once, as if a key other than Esc had been pressed.\n"
    "\n"
    "  moving the pointer  turns the cube (left, right) and tilts it (up,\n"
    "                      down)\n"
    "  a mouse button      ends the run, as closing the window does\n"
    "  Alt+Enter           full screen and back\n"
    "\n"
    "  --window   answer the prompt without the terminal, open the window\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Exit status: 0 done, 1 no window could be opened or the display\n"
    "failed, 2 bad arguments; 129, 130, 131 or 143 when SIGHUP, SIGINT\n"
    "(Ctrl-C), SIGQUIT or SIGTERM (kill) ended the run.\n";
