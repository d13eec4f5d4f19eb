#include "platform/virtual/rest_watch.h"

static bool same_state(const mouse_state& a, const mouse_state& b) {
  return a.x == b.x && a.y == b.y && a.buttons == b.buttons;
}

bool at_rest(const rest_watch& watch, const mouse_state& state, int refreshes) {
  // The frame drawn after the first of the two equal polls reached the
  // display memory before the second; a refresh since then has shown it.
  return watch.polled && same_state(state, watch.last) &&
         watch.repeat_refreshes >= 0 && refreshes > watch.repeat_refreshes;
}

void note_poll(rest_watch& watch, const mouse_state& state, int refreshes) {
  if (!watch.polled || !same_state(state, watch.last)) {
    watch.repeat_refreshes = -1;
  } else if (watch.repeat_refreshes < 0) {
    watch.repeat_refreshes = refreshes;
  }
  watch.last = state;
  watch.polled = true;
}
