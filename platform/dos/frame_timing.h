// The benchmark build's second mode, asked for on its command line as
// "ZCUBEB FIRST COUNT": it draws the frames of orientations FIRST to
// FIRST + COUNT - 1 (orientation i is yaw i / 256, pitch i % 256) one after
// another, each retrace wait ending at once, and times every frame with
// channel 0 of the 8253 timer while interrupts are held off. It prints the
// timer's cost of reading itself and of two loops of known length, then the
// ticks of each frame and the bytes it wrote to display memory, one frame a
// line; at a fixed emulated cycle rate a tick is a fixed number of cycles.
#pragma once

#include "display/machine.h"

// Reads the command line. If it asks for timing, sets up the timer, prints
// the calibration lines and returns true.
bool start_frame_timing();

// Called once per frame in place of counting: ends the frame just drawn,
// prints its ticks and gives the orientation to draw next, or a button
// press once all are done.
mouse_status time_frame(mouse_status status);

// The input status a retrace wait reads: out of retrace, then in it, so
// that each of the two waits ends at its first read.
uint8_t input_status_without_wait();

// Puts the timer back as the BIOS set it.
void end_frame_timing();
