// What the program says on the console.
#pragma once

// Holds the console texts, whose \n console_write turns into CR LF.
constexpr const char* TITLE_LINE =
    "Gouraud Shaded,Z-buffered Cube rotation demo\n";
// Has no line end, so further text continues the same line.
constexpr const char* CREDIT_LINE_START =
    "By the zcube authors 2026 zcube@example.org: compiled on ";
constexpr const char* MOUSE_LINE =
    "Mouse required.  Press esc if you don't have one.\n";
constexpr const char* CONTINUE_LINE = "Press any key to continue...\n";
constexpr const char* ALLOCATION_ERROR = "Memory allocation error";
