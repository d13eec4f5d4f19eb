// The emulated PC as a person uses it on a web page: console text and keys
// in the page's text screen, mode 13h on its canvas, the mouse from the
// pointer over the canvas. The page's own script (zcube.html) holds the
// other half of each call, in its `zcube` object.
#pragma once

#include "platform/virtual/pc.h"

// Attaches the page to the machine's devices, before the program runs.
void connect_page(virtual_pc& pc);

// Tells the page that the program has returned.
void page_program_ended();
