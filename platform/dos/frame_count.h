// The benchmark build, ZCUBEB.COM (ZCUBE_COUNT_FRAMES), counts the frames
// shown over a fixed stretch of the PC's own timer, turning the cube all the
// while, then ends the run as a mouse button would and prints the count,
// with the bytes its frames wrote to display memory.
// Given orientations on its command line it times their frames instead
// (see frame_timing.h). ZCUBE.COM passes the mouse and the ports through
// untouched.
#pragma once

#include "display/machine.h"

#if defined(ZCUBE_COUNT_FRAMES)
// Called before the program starts; reads the command line.
void start_frame_count();
// Called once per frame with the mouse driver's answer; gives the state
// the program sees.
mouse_status count_frame(mouse_status status);
// True, with the value read, when the benchmark answers a port read
// itself.
bool answer_port_in(uint16_t port, uint8_t& value);
void report_frame_count();
void write_number(uint32_t value);
// Called by every copy to the display with the double words it wrote.
void count_display_dwords(uint32_t dwords);
// The bytes written to the display since the last call.
uint32_t take_display_bytes();
#else
inline void start_frame_count() {}
inline mouse_status count_frame(mouse_status status) { return status; }
inline bool answer_port_in(uint16_t, uint8_t&) { return false; }
inline void report_frame_count() {}
inline void count_display_dwords(uint32_t) {}
#endif
