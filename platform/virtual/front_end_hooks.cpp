#include "platform/virtual/front_end_hooks.h"

void attach_front_end(virtual_pc& pc, const front_end_hooks& hooks) {
  pc.console.sink = hooks.console_sink;
  pc.keyboard.when_empty = hooks.key_source;
  pc.vga.on_mode_set = hooks.on_mode_set;
  pc.screen.on_refresh = hooks.on_refresh;
  pc.screen.keep_frames = hooks.keep_frames;
  mouse_device* mouse = &pc.mouse;
  pc.mouse.before_poll = [mouse, poll = hooks.poll_mouse] {
    if (poll) poll(*mouse);
  };
}
