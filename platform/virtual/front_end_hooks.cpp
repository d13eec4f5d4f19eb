#include "platform/virtual/front_end_hooks.h"

#include "platform/virtual/rest_watch.h"

void attach_front_end(virtual_pc& pc, const front_end_hooks& hooks) {
  pc.console.sink = hooks.console_sink;
  pc.keyboard.when_empty = hooks.key_source;
  pc.vga.on_mode_set = hooks.on_mode_set;
  pc.screen.on_refresh = hooks.on_refresh;
  pc.screen.keep_frames = hooks.keep_frames;
  virtual_pc* machine = &pc;
  pc.mouse.before_poll = [machine, poll = hooks.poll_mouse,
                          wait = hooks.wait_for_input,
                          watch = rest_watch{}]() mutable {
    if (!poll) return;
    mouse_device& mouse = machine->mouse;
    poll(mouse);
    if (!wait || !mouse.script.empty()) return;
    // At rest the machine goes on as a PC would, the monitor refreshing.
    // The pointer is looked at again just after the refresh that follows
    // each wait: where the program, computing every frame, would have
    // polled it. So it sees the same states at the same times.
    while (at_rest(watch, mouse.current, machine->screen.refreshes)) {
      int64_t now = machine->clock->now_ns();
      int64_t refresh = vga_device::next_refresh_ns(now);
      if (!wait(refresh - now)) break;
      machine->clock->sleep_until_ns(refresh);
      machine->vga.catch_up();
      poll(mouse);
    }
    note_poll(watch, mouse.current, machine->screen.refreshes);
  };
}
