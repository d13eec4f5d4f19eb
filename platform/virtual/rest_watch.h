// When the program's frames can only repeat the picture on the screen. Each
// frame is drawn from the mouse state of the poll before it, and nothing
// else changes while the cube is shown: once two polls in a row have
// returned the same state and the frame drawn after the first has been
// shown, every further frame is that same picture until the state changes.
// A front end can then wait for its next input event instead of letting the
// program compute those frames; the frames and their order stay the same.
#pragma once

#include "platform/virtual/mouse.h"

struct rest_watch {
  bool polled = false;
  mouse_state last;  // what the last poll returned
  // Screen refreshes at the poll that first repeated the state before it;
  // -1 while the last poll did not repeat the one before.
  int repeat_refreshes = -1;
};

// Whether a poll that would return `state` finds the program at rest, with
// `refreshes` refreshes of the screen so far.
bool at_rest(const rest_watch& watch, const mouse_state& state, int refreshes);

// Notes the state that a poll returns.
void note_poll(rest_watch& watch, const mouse_state& state, int refreshes);
