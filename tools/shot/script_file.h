// Mouse scripts: one state "X Y BUTTONS" a line, in the driver's units.
// Blank lines are skipped and '#' starts a comment.
#pragma once

#include <deque>
#include <string>

#include "platform/virtual/mouse.h"

// Reads every state of the file; on failure says where and why on stderr
// ("FILE:LINE: ..." for a malformed line) and returns false.
bool read_mouse_script(const std::string& path,
                       std::deque<mouse_state>& states);
