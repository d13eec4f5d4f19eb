#!/usr/bin/env python3
"""ZCUBE.COM in DOSBox, checked from what the screen shows.

Usage: dos_test.py ZCUBE.COM SCRDUMP.COM NOMOUSE.COM TESTMACH.COM TESTRAST.COM
                   ZCUBE-SHOT

Each scenario is a DOSBox session of its own. Frames are taken with
DOSBox's own screenshot, which keeps the colour indices, and compared with
what zcube-shot renders on the emulated PC. The text screen is read back by
SCRDUMP.COM, run after ZCUBE.COM, which writes the BIOS video mode and the
80x25 text page to a file; NOMOUSE.COM clears the mouse driver's vector.
TESTMACH.COM checks the machine calls from inside; TESTRAST.COM sets
ZCUBE.COM's span filler and triangle walk against the per-pixel reference.
"""

import re
import struct
import subprocess
import sys
import time
import traceback

from dosbox_session import DosBoxSession, SessionError

TITLE = "Gouraud Shaded,Z-buffered Cube rotation demo"
CREDIT = re.compile(
    r"By .+: compiled on \d\d:\d\d:\d\d [A-Z][a-z]{2} [ \d]\d \d{4}$")
MOUSE = "Mouse required.  Press esc if you don't have one."
CONTINUE = "Press any key to continue..."
ALLOCATION_ERROR = "Memory allocation error"

TEXT_WINDOW = (640, 400)
GRAPHICS_WINDOW = (320, 200)

# ZCUBE.COM keeps one 64 KiB segment for itself and asks for two more.
# DOSBox leaves a program about 632 KiB, so LOADFIX taking all but about
# 96 KiB fails the first request and all but about 160 KiB the second, each
# with 32 KiB of slack either way. The test checks the room left with MEM.
NO_BLOCK_LOADFIX = 632 - 96
ONE_BLOCK_LOADFIX = 632 - 160
TOO_SMALL_LOADFIX = 632 - 32
MEM_FREE = re.compile(r"(\d+) Kb free conventional memory")

results = []


def check(name, passed, detail=""):
    results.append(passed)
    print(("ok" if passed else "FAIL") + f" - {name}" +
          ("" if passed or not detail else f": {detail}"))
    return passed


class Screen:
    """The text screen as SCRDUMP.COM saved it."""

    def __init__(self, dump):
        self.mode = dump[0]
        cells = dump[1:4001]
        chars = bytes(cells[0::2]).decode("cp437")
        self.lines = [chars[i : i + 80].rstrip() for i in range(0, 2000, 80)]

    def text(self):
        return "\n".join(self.lines).rstrip()


def start_up_text(screen, name):
    """Checks the four start-up lines; gives the lines after them."""
    lines = screen.lines + [""] * 4
    start = lines.index(TITLE) if TITLE in lines else 0
    check(f"{name}: the four start-up lines, in order",
          lines[start] == TITLE and CREDIT.match(lines[start + 1]) is not None
          and lines[start + 2 : start + 4] == [MOUSE, CONTINUE],
          repr(lines[start : start + 4]))
    return lines[start + 4 :]


# DOSBox 0.74 turns the pointer's place in the window into the mouse
# driver's position with single-precision floats: x = column / 319 * 639 and
# y = row / 199 * 199, each truncated, x rounded down to even in mode 13h.
# The division makes a few rows read one lower.
def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def driver_position(column, row):
    def scaled(pixel, last, maximum):
        at = f32(f32(f32(float(pixel)) / f32(last)) * f32(100.0))
        return int(f32(f32(at / f32(100.0)) * f32(maximum)))
    return scaled(column, 319, 639) & ~1, scaled(row, 199, 199)


def shot(zcube_shot, yaw, pitch, first=False):
    command = [zcube_shot, str(yaw), str(pitch), "--raw"]
    if first:
        command.append("--first")
    return subprocess.run(command, check=True, capture_output=True).stdout


def differing(frame, expected):
    return sum(1 for a, b in zip(frame, expected) if a != b)


def steady_frame(session, accept=lambda pixels: True, timeout=20):
    """A screenshot equal to the one before it: the frame the program keeps
    showing, not one being replaced. Screenshots are taken for as long as
    the timeout, since how many fit in a frame depends on the machine."""
    deadline = time.monotonic() + timeout
    previous = None
    while time.monotonic() < deadline:
        width, height, pixels = session.capture()
        if (width, height) != GRAPHICS_WINDOW:
            raise SessionError(f"screenshot of {width}x{height}")
        if pixels == previous and accept(pixels):
            return pixels
        previous = pixels
    raise SessionError("the screen did not settle")


def end_with_button(session, name):
    """Holds the left button until the text screen is back."""
    # The button goes to the window under the pointer.
    session.move_pointer(160, 100)
    session.press_button()
    try:
        # DOSBox may be gone before its window is seen in text mode again.
        session.wait_until(
            lambda: session.exited() or session.size() == TEXT_WINDOW,
            "the text screen", stop_on_exit=False)
    finally:
        session.release_button()
    session.wait_for_exit()
    screen = Screen(session.file("SCREEN.TXT"))
    check(f"{name}: a held button ends the run in text mode 03h on a "
          "cleared screen", screen.mode == 3 and screen.text() == "",
          f"mode {screen.mode}, text {screen.text()!r}")


def escape_at_prompt(programs, _):
    name = "Esc at the prompt"
    with DosBoxSession(programs, ["ZCUBE", "SCRDUMP"]) as session:
        session.wait_for_program("ZCUBE")
        session.key("Escape")
        session.wait_for_exit()
        screen = Screen(session.file("SCREEN.TXT"))
    after = start_up_text(screen, name)
    # A switch to mode 13h and back would have cleared the screen.
    check(f"{name}: ends at once, the text still on the screen in mode 03h",
          screen.mode == 3 and screen.lines[0] == TITLE
          and not any(after), f"mode {screen.mode}, text {screen.text()!r}")


def pointer_positions(programs, zcube_shot):
    name = "Ctrl-C, then the pointer"
    with DosBoxSession(programs, ["ZCUBE", "SCRDUMP"]) as session:
        session.wait_for_program("ZCUBE")
        session.key("ctrl+c")
        session.wait_for_size(GRAPHICS_WINDOW)
        check(f"{name}: Ctrl-C at the prompt continues into mode 13h", True)
        # Row 97 is one that the driver reads one lower.
        for column, row in [(10, 20), (100, 150), (250, 97), (319, 199)]:
            x, y = driver_position(column, row)
            yaw, pitch = x % 256, y % 256
            expected = shot(zcube_shot, yaw, pitch)
            session.move_pointer(column, row)
            frame = steady_frame(session)
            check(f"{name}: pointer at column {column}, row {row} shows yaw "
                  f"{yaw}, pitch {pitch} pixel for pixel",
                  frame == expected,
                  f"{differing(frame, expected)} pixels differ")
        end_with_button(session, name)


def first_frame(programs, zcube_shot):
    name = "Arrow key, then the first frame"
    expected = shot(zcube_shot, 0, 0, first=True)
    # Slow enough that the first frame stays on the screen for about a
    # second (a frame costs 240,000 to 350,000 cycles), long enough for two
    # screenshots.
    with DosBoxSession(programs, ["ZCUBE", "SCRDUMP"],
                       cycles=300) as session:
        session.wait_for_program("ZCUBE")
        session.key("Right")
        session.wait_for_size(GRAPHICS_WINDOW)
        check(f"{name}: an arrow key at the prompt continues into mode 13h",
              True)
        frame = steady_frame(session, accept=lambda pixels: any(pixels))
        check(f"{name}: the first frame shows yaw 0, pitch 0 over colour "
              "255 pixel for pixel", frame == expected,
              f"{differing(frame, expected)} pixels differ")
        end_with_button(session, name)


def allocation_failures(programs, _):
    cases = [(NO_BLOCK_LOADFIX, "no room for a block", range(64, 128)),
             (ONE_BLOCK_LOADFIX, "room for one block", range(129, 192))]
    commands = [f"LOADFIX -{kib} MEM > MEM{i}.TXT"
                for i, (kib, _, _) in enumerate(cases)]
    for i, (kib, _, _) in enumerate(cases):
        # PAUSE holds the batch until the test has seen the dump.
        commands += ["CLS", f"LOADFIX -{kib} ZCUBE", "SCRDUMP",
                     f"REN SCREEN.TXT SCREEN{i}.TXT", "PAUSE"]
    with DosBoxSession(programs, commands) as session:
        for i, _ in enumerate(cases):
            session.wait_for_program("ZCUBE")
            # The arrow key's scan code stays pending after the prompt's
            # read, so the read after the message must return at once:
            # nothing else is pressed until the screen has been saved.
            session.key("Right")
            session.wait_until(lambda: session.has_file(f"SCREEN{i}.TXT"),
                               "ZCUBE to end without a further key")
            session.key("space")
        session.wait_for_exit()
        free = [MEM_FREE.search(session.file(f"MEM{i}.TXT").decode("cp437"))
                for i, _ in enumerate(cases)]
        screens = [Screen(session.file(f"SCREEN{i}.TXT"))
                   for i, _ in enumerate(cases)]
    for (kib, case, room), kib_free, screen in zip(cases, free, screens):
        name = f"Allocation failure, {case} (LOADFIX -{kib})"
        check(f"{name}: MEM finds {room.start}..{room.stop - 1} KiB free",
              kib_free is not None and int(kib_free[1]) in room,
              kib_free[0] if kib_free else "no MEM output")
        after = start_up_text(screen, name)
        # LOADFIX reports the memory it frees right after the message,
        # which has no line end of its own.
        check(f"{name}: one \"{ALLOCATION_ERROR}\" after the prompt, in "
              "text mode, and the program ends without a further key",
              screen.mode == 3 and after[0].startswith(ALLOCATION_ERROR)
              and screen.text().count(ALLOCATION_ERROR) == 1,
              f"mode {screen.mode}, text {screen.text()!r}")


def short_of_memory(programs, _):
    # Less than the program's own 64 KiB segment, and then no mouse driver.
    commands = [f"LOADFIX -{TOO_SMALL_LOADFIX} ZCUBE", "SCRDUMP",
                "REN SCREEN.TXT SCREEN0.TXT", "CLS", "NOMOUSE", "ZCUBE",
                "SCRDUMP"]
    with DosBoxSession(programs, commands) as session:
        session.wait_until(lambda: session.has_file("SCREEN0.TXT"),
                           "ZCUBE to end by itself")
        session.wait_for_program("ZCUBE")
        session.key("space")
        session.wait_for_exit()
        too_small = Screen(session.file("SCREEN0.TXT"))
        no_mouse = Screen(session.file("SCREEN.TXT"))
    lines = [line for line in too_small.lines if line]
    check(f"Less than 64 KiB (LOADFIX -{TOO_SMALL_LOADFIX}): says "
          "\"Not enough memory\" and ends before the start-up text",
          "Not enough memory" in lines and TITLE not in lines,
          repr(lines))
    check("No mouse driver: one frame, then text mode 03h on a cleared "
          "screen", no_mouse.mode == 3 and no_mouse.text() == "",
          f"mode {no_mouse.mode}, text {no_mouse.text()!r}")


def raster_against_reference(programs, _):
    # As fast as the host allows: the program checks itself, and its
    # verdict does not depend on the emulated speed.
    with DosBoxSession(programs, ["TESTRAST > RESULT.TXT"], cycles="max",
                       core="dynamic") as session:
        session.wait_for_exit(timeout=300)
        text = session.file("RESULT.TXT").decode("ascii", "replace")
    verdicts = re.findall(r"^(ok|FAIL) - (.*?)\r$", text, re.M)
    check("Raster: every comparison inside DOSBox ran", len(verdicts) == 3,
          f"{len(verdicts)} of 3")
    for verdict, name in verdicts:
        check(f"Raster: {name}", verdict == "ok",
              "\n".join(re.findall(r"^# .*?$", text, re.M)[:12]))


def machine_calls(programs, _):
    with DosBoxSession(programs, ["TESTMACH > RESULT.TXT"]) as session:
        session.wait_for_exit()
        output = session.file("RESULT.TXT")
    check("Machine calls: a line end is written as CR LF",
          output.startswith(b"line ends: first\r\nsecond\r\n"),
          repr(output[:30]))
    text = output.decode("ascii", "replace")
    verdicts = re.findall(r"^(ok|FAIL) - (.*?)\r$", text, re.M)
    check("Machine calls: every check inside DOSBox ran", len(verdicts) == 20,
          f"{len(verdicts)} of 20")
    for verdict, name in verdicts:
        check(f"Machine calls: {name}", verdict == "ok")


SCENARIOS = [machine_calls, raster_against_reference, escape_at_prompt, pointer_positions, first_frame,
             allocation_failures, short_of_memory]


def run_scenarios(scenarios, *args):
    """Runs each scenario, prints the tally and gives the exit status."""
    for scenario in scenarios:
        # On a loaded machine the emulator itself now and then fails to
        # come up or dies; such a session is run once more. A check that
        # fails is never retried.
        for attempt in (1, 2):
            checked = len(results)
            try:
                scenario(*args)
                break
            except SessionError as error:
                if attempt == 1 and False not in results[checked:]:
                    print(f"# {scenario.__name__}: the DOSBox session failed "
                          f"({error}); running it once more")
                    del results[checked:]
                    continue
                traceback.print_exc()
                check(f"{scenario.__name__} ran to its end", False, str(error))
                break
            except Exception as error:  # one scenario's fault ends only it
                traceback.print_exc()
                check(f"{scenario.__name__} ran to its end", False, str(error))
                break
    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


def main():
    (program, screen_dump, no_mouse, machine_test, raster_test,
     zcube_shot) = sys.argv[1:7]
    programs = {"ZCUBE.COM": program, "SCRDUMP.COM": screen_dump,
                "NOMOUSE.COM": no_mouse, "TESTMACH.COM": machine_test,
                "TESTRAST.COM": raster_test}
    return run_scenarios(SCENARIOS, programs, zcube_shot)


if __name__ == "__main__":
    sys.exit(main())
