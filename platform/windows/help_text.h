// What zcube --help says on Windows after the usage line.
#pragma once

// The adjacent literals join into one string, so each line carries its own line end, and the
// leading one puts a blank line after the usage line. Status 1 covers two cases in the code:
// start_video failing in main, and finish_front_end finding that the desktop window failed.
inline constexpr char WINDOWS_HELP[] =
    "\n"
    "Shows a solid cube, shaded by depth, in a window that behaves like a\n"
    "VGA PC, and lets the mouse turn it. zcube first prints its title in\n"
    "its console window and waits for a key: Esc ends it, any other key\n"
    "opens the window. With --window (as from a shortcut) the window opens\n"
    "at once, as if a key other than Esc had been pressed, and no console\n"
    "window is kept open for it.\n"
    "\n"
    "  moving the pointer  turns the cube (left, right) and tilts it (up,\n"
    "                      down)\n"
    "  a mouse button      ends the run, as closing the window does\n"
    "  Alt+Enter           full screen and back\n"
    "\n"
    "  --window   answer the prompt without the console, open the window\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "Exit status: 0 done, 1 no window could be opened or the picture could\n"
    "not be shown, 2 bad arguments. Ctrl-C or Ctrl-Break in the console\n"
    "while the window is open ends the run at once.\n";
