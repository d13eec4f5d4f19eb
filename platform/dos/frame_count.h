// The benchmark build, ZCUBEB.COM (ZCUBE_COUNT_FRAMES), counts the frames
// shown over a fixed stretch of the PC's own timer, turning the cube all the
// while, then ends the run as a mouse button would and prints the count.
// ZCUBE.COM passes the mouse through untouched.
#pragma once

#include "display/machine.h"

#if defined(ZCUBE_COUNT_FRAMES)
// Called once per frame with the mouse driver's answer; gives the state
// the program sees.
mouse_status count_frame(mouse_status status);
void report_frame_count();
#else
inline mouse_status count_frame(mouse_status status) { return status; }
inline void report_frame_count() {}
#endif
