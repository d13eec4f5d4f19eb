// The program at rest: with the pointer still, a front end that waits for
// its next input event instead of letting the program compute frames shows
// the same pictures, in the same order and at the same refreshes, as one
// that lets every frame be computed, and the program sees a change within a
// refresh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/demo.h"
#include "platform/virtual/front_end_hooks.h"
#include "platform/virtual/pc.h"
#include "platform/virtual/rest_watch.h"

namespace {

constexpr int64_t MS = 1'000'000;

// The pointer as a person moves it: each state from its time on.
struct input_event {
  int64_t at_ns;
  mouse_state state;
};

// What a run showed and how the program polled.
struct run_record {
  // Every refresh's picture, a repeat of the one before left out, and
  // when each was first shown.
  std::vector<std::vector<uint8_t>> pictures;
  std::vector<int64_t> shown_ns;
  // For each event, when the first program poll returned its state.
  std::vector<int64_t> seen_ns;
  int program_polls = 0;
  int waits = 0;
  // Whether the picture of the polled state was on the screen at every wait.
  bool shown_before_each_wait = true;
};

run_record run(const std::vector<input_event>& events, bool with_wait) {
  virtual_pc& pc = reset_pc();
  fake_clock& clock = pc.own_clock;
  run_record record;
  record.seen_ns.assign(events.size(), -1);
  auto pointer_now = [&events, &clock] {
    mouse_state state;
    for (const input_event& event : events)
      if (event.at_ns <= clock.time_ns) state = event.state;
    return state;
  };

  front_end_hooks hooks;
  hooks.key_source = [] { return uint16_t(' '); };
  std::vector<uint8_t> last_picture;
  hooks.on_refresh = [&](const shown_frame& frame) {
    last_picture = frame.pixels;
    if (record.pictures.empty() || record.pictures.back() != frame.pixels) {
      record.pictures.push_back(frame.pixels);
      record.shown_ns.push_back(clock.time_ns);
    }
  };
  hooks.poll_mouse = [&](mouse_device& mouse) {
    mouse_state state = pointer_now();
    mouse.move_to(state.x, state.y);
    mouse.current.buttons = state.buttons;
  };
  if (with_wait) {
    // An input event wakes the wait; otherwise it lasts as long as allowed.
    hooks.wait_for_input = [&](int64_t most_ns) {
      ++record.waits;
      // What the screen shows is what every further frame would be.
      std::vector<uint8_t> in_memory(pc.vga.memory.begin(),
                                     pc.vga.memory.begin() + SHOWN_PIXELS);
      if (last_picture != in_memory) record.shown_before_each_wait = false;
      int64_t until = clock.time_ns + most_ns;
      for (const input_event& event : events)
        if (event.at_ns > clock.time_ns && event.at_ns < until)
          until = event.at_ns;
      clock.sleep_until_ns(until);
      return true;
    };
  }
  attach_front_end(pc, hooks);
  auto front_end_poll = pc.mouse.before_poll;
  pc.mouse.before_poll = [&] {
    front_end_poll();
    ++record.program_polls;
    for (size_t i = 0; i < events.size(); ++i) {
      const mouse_state& state = events[i].state;
      if (record.seen_ns[i] < 0 && events[i].at_ns <= clock.time_ns &&
          state.x == pc.mouse.current.x && state.y == pc.mouse.current.y &&
          state.buttons == pc.mouse.current.buttons) {
        record.seen_ns[i] = clock.time_ns;
      }
    }
  };
  demo_main();
  reset_pc();
  return record;
}

TEST(Rest, TheSamePicturesWithAndWithoutTheWait) {
  const std::vector<input_event> events = {
      {0, {0, 0, 0}},
      {300 * MS, {200, 60, 0}},
      {310 * MS, {202, 61, 0}},  // within the same frame as the one before
      {900 * MS, {202, 61, 0}},  // the same state again: nothing to show
      {1500 * MS, {202 + 256, 61, 0}},  // the same yaw: the same picture
      {2000 * MS, {638, 199, 0}},
      {2003 * MS, {10, 5, 0}},
      {5000 * MS, {10, 5, 0}},
      {9000 * MS, {10, 5, 2}},  // the right button ends the run
  };
  run_record computing = run(events, false);
  run_record waiting = run(events, true);

  ASSERT_GE(computing.pictures.size(), 4u);
  EXPECT_EQ(waiting.pictures.size(), computing.pictures.size());
  EXPECT_TRUE(waiting.pictures == computing.pictures)
      << "the pictures shown differ";
  EXPECT_EQ(waiting.shown_ns, computing.shown_ns);

  // Nine seconds at 70 frames a second, against a few polls per change.
  EXPECT_GT(computing.program_polls, 600);
  EXPECT_LT(waiting.program_polls, 40);
  EXPECT_GT(waiting.waits, 0);
  EXPECT_TRUE(waiting.shown_before_each_wait);

  for (size_t i = 0; i < events.size(); ++i) {
    const int64_t at = events[i].at_ns;
    if (waiting.seen_ns[i] < 0) continue;  // replaced within one frame
    EXPECT_LE(waiting.seen_ns[i], vga_device::next_refresh_ns(at))
        << "event " << i << " at " << at << " ns";
  }
  EXPECT_GE(waiting.seen_ns.back(), 0) << "the button ended nothing";
}

TEST(Rest, AFrontEndThatWillNotWaitKeepsTheProgramComputing) {
  virtual_pc& pc = reset_pc();
  front_end_hooks hooks;
  hooks.key_source = [] { return uint16_t(' '); };
  int waits = 0;
  hooks.poll_mouse = [&](mouse_device& mouse) {
    mouse.current.buttons = pc.mouse.polls > 100 ? 1 : 0;
  };
  hooks.wait_for_input = [&](int64_t) {
    ++waits;
    return false;
  };
  attach_front_end(pc, hooks);
  demo_main();
  EXPECT_EQ(pc.mouse.polls, 101);
  EXPECT_EQ(waits, 98);  // every poll from the third on, but the last
  reset_pc();
}

// The rest begins only once two polls have repeated a state and a refresh
// has shown the frame drawn after the first of them.
TEST(RestWatch, TwoEqualPollsAndARefreshSinceTheSecond) {
  const mouse_state a{10, 20, 0}, b{12, 20, 0};
  struct poll {
    mouse_state state;
    int refreshes;
    bool at_rest;
  };
  const poll polls[] = {
      {a, 1, false},  // the first poll
      {a, 2, false},  // a repeat: its frame is not shown yet
      {a, 2, false},  // no refresh since the repeat
      {a, 3, true},   {a, 9, true},
      {b, 10, false},  // a change
      {b, 11, false}, {b, 12, true},
      {a, 13, false},  // back to an earlier state is a change too
  };
  rest_watch watch;
  for (size_t i = 0; i < std::size(polls); ++i) {
    const poll& p = polls[i];
    EXPECT_EQ(at_rest(watch, p.state, p.refreshes), p.at_rest) << "poll " << i;
    note_poll(watch, p.state, p.refreshes);
  }
}

}  // namespace
