// The Win32 window that shows the emulated VGA screen while it is in mode
// 13h, and the mouse driver's view of the pointer.
//
// The picture is scaled by the program's own rule (window_geometry.h) into
// a DIB section of the window's size and copied to the window one to one,
// never stretched by GDI, whose rounding differs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/desktop/front_end.h"
#include "platform/desktop/window_geometry.h"
#include "platform/virtual/screen.h"

// Registers the window class; on failure `reason` says why.
bool start_video(std::string& reason);
void stop_video();

// The window appears with mode 13h and goes with text mode. open_window
// fails with `error` the message after "zcube: ".
bool open_window(std::string& error);
void close_window();
// Every refresh: what changed since the last one is drawn and copied.
void show_picture(const shown_frame& frame);

// Handles the window's messages (Alt+Enter, resizing, the close button)
// and gives the mouse as its driver would report it: the pointer wherever
// it is on the screen, and a button pressed since the last call as
// pressed. `closed` once the window was closed; `failed` once the picture
// could not be shown, which has then been printed as a `zcube: ...` line.
window_input poll_window();

// Waits until the window has a message (a move of the pointer over it, a
// button) or `timeout_ms` have passed. Moves outside the window send no
// message, so while the pointer is outside the caller's timeout holds;
// over the window the wait may last up to a quarter of a second. Always
// true: the window redraws itself from its last picture when uncovered.
bool wait_for_window_event(int timeout_ms);
