// What the program does for its window on an X11 display beyond what SDL
// does: the pointer is read from the server once per poll instead of
// arriving as motion events, and errors of the display are the program's
// to handle rather than Xlib's, whose default prints and exits.
//
// Motion events are selected only as hints: under a flood of ordinary ones
// (hundreds of thousands a second from a fast mouse or a synthetic one)
// Xlib queues every one while the program waits for the server, and memory
// grows without bound. A hint comes at most once between two questions for
// the pointer, and one question per poll costs one round trip.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/desktop/window_geometry.h"

// Takes over `window` when it is an X11 one; false otherwise, and the
// pointer then comes from SDL.
bool start_x11_window(SDL_Window* window);
// The window is about to be destroyed.
void stop_x11_window();

// The pointer relative to the window's top left (outside the window too);
// false when the window is not an X11 one or the pointer is on another
// screen.
bool x11_pointer(int& x, int& y);

// Waits until the display has an event for the program or `timeout_ms`
// has passed; false when the window is not an X11 one. SDL's own wait is
// not used on X11: it wakes itself through a second connection, and a
// wake-up sent to the window just before it is destroyed comes back as an
// error that only Xlib's default handler sees, which prints and exits.
bool x11_wait_for_event(int timeout_ms);

// Whether a window manager runs on the display (it names itself on the
// root window, as window managers of today do).
bool x11_window_manager();

// The window manager's frame around the window, when it has told it; with
// `shown` the window has just been shown and the frame is waited for a
// little, else it is asked for before the window is shown. False when no
// window manager told it in time.
bool x11_frame_extents(frame_extents& frame, bool shown);

// The desktop's scale in percent, as toolkits take it: GDK_SCALE in the
// environment (a whole number), else the X resource Xft.dpi against 96
// dots an inch; 100 for none.
int x11_desktop_scale_percent();

// The window's depth in bits per pixel, 0 when unknown.
int x11_depth();

enum class x11_state { fine, window_gone, failed };
// Whether the display has reported an error since the window opened: the
// window destroyed by another program, or any other error, whose text is
// put into `reason`. A window manager that ends and takes the window with
// it (weston's, as the compositor ends under Xwayland) is such an error.
x11_state x11_window_state(std::string& reason);

// From SDL's start on an X11 display: the loss of the connection to the
// server (its end, or a network failure) ends the process with the
// program's own `zcube: the display reported an error: ...` line and status
// 1, not with Xlib's line. Xlib allows no return from that error; the
// terminal is never raw then, since the display is not used during the key
// read.
void watch_x11_connection();

// Before SDL closes the display: errors still on their way (from the
// destruction of a window that was already gone) reach the program's own
// handler, not Xlib's default one, which SDL puts back before closing.
void finish_x11();
