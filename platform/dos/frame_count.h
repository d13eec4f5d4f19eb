// The benchmark build, ZCUBEB.COM (ZCUBE_COUNT_FRAMES), counts the frames
// shown over a fixed stretch of the PC's own timer, turning the cube all the
// while, then ends the run as a mouse button would and prints the count,
// with the bytes its frames wrote to display memory.
// Given orientations on its command line it times their frames instead
// (see frame_timing.h). It sits between the program and two machine calls,
// read_mouse and port_in, by linking (frame_count.cpp); ZCUBE.COM's
// machine.cpp knows nothing of it.
#pragma once

#include "display/machine.h"

#if defined(ZCUBE_COUNT_FRAMES)
// Called before the program starts; reads the command line.
void start_frame_count();
void report_frame_count();
void write_number(uint32_t value);
// Called by every copy to the display with the double words it wrote.
void count_display_dwords(uint32_t dwords);
// The bytes written to the display since the last call.
uint32_t take_display_bytes();
#else
inline void start_frame_count() {}
inline void report_frame_count() {}
inline void count_display_dwords(uint32_t) {}
#endif
