// The SDL2 window that shows the emulated VGA screen while it is in mode
// 13h, and the mouse driver's view of the pointer over it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/desktop/front_end.h"
#include "platform/desktop/window_geometry.h"
#include "platform/virtual/screen.h"

// Initialises SDL's video, which tells whether a window can be opened at
// all. On failure `reason` says why.
bool start_video(std::string& reason);
void stop_video();

// The window appears with mode 13h and goes with text mode. While it is
// open, every refresh of the emulated screen is shown in it; only what
// changed since the last refresh is redrawn and sent to the display.
// open_window fails, with `error` the message after "zcube: ", when no
// window opens ("cannot open a window: ...") or when it could not show the
// picture ("cannot show the picture: ..."; "cannot show the picture on
// this display: ..." where the display's pixels cannot hold its colours).
bool open_window(std::string& error);
void close_window();
void show_picture(const shown_frame& frame);

// Handles the window's events (Alt+Enter, resizing, the close button) and
// gives the mouse as its driver would report it. A button pressed and let
// go since the last call counts as pressed. `closed` is set once the
// window's close button has been used or another program destroyed the
// window; `failed` once the display reported any other error or the
// picture could not be shown, which has then been printed as a
// `zcube: ...` line. Losing an X server ends the process at once
// (x11_window.h); losing a Wayland compositor sets `failed`.
window_input poll_window();

// Waits until the window has an event, the pointer moves or a button
// changes, or `timeout_ms` have passed. The pointer's moves outside the
// window are no event (poll_window asks where it is), so a caller waits no
// longer than it may take to notice one; over the window, or with the
// window minimized, the wait may last longer, up to a quarter of a second.
// False, without a wait, when the window is to be drawn anew (uncovered,
// resized, a picture held back) at the next refresh.
bool wait_for_window_event(int timeout_ms);

// Refreshes that changed the window since it opened.
int64_t presented_frames();
