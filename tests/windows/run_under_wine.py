#!/usr/bin/env python3
"""Runs zcube.exe under Wine as a person does: in a console on a
pseudo-terminal of its own, with its window on an Xvfb display of its own,
driven with xdotool, and checks what it shows and how it ends. Run inside
wine_run.py, which gives the Wine prefix.

Usage: run_under_wine.py SCENARIO --zcube ZCUBE.EXE --shot ZCUBE-SHOT
                         --wine WINE [--close ZCUBE-TEST-CLOSE-WINDOW]
"""

import argparse
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "linux"))
from run_in_window import (  # noqa: E402
    WAIT, Failure, Session, fit_picture, letterboxed, run_scenario, wait_for)

PROMPT = b"Press any key to continue..."
# What Wine's console adds on a terminal: cursor moves, shown and hidden.
TERMINAL_CONTROL = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\r")


def console_text(output):
    """The text the program wrote, without the terminal's controls."""
    return TERMINAL_CONTROL.sub(b"", output)


class WineSession(Session):
    """A Session whose program is zcube.exe under Wine, started through a
    script in the test's folder."""

    def __init__(self, args, workdir, screen):
        self.exe_args = args
        self.wrapper = os.path.join(workdir, "zcube")
        with open(self.wrapper, "w") as script:
            script.write('#!/bin/sh\nexec "%s" "%s" "$@"\n' %
                         (args.wine, args.zcube))
        os.chmod(self.wrapper, 0o755)
        super().__init__(argparse.Namespace(zcube=self.wrapper,
                                            shot=args.shot), workdir, screen)

    def wine_env(self):
        env = self.display.env()
        return env

    def warm_up(self):
        """Starts the Wine server and its services with this display and
        with output of their own, before the program: services inherit the
        output of the process that starts them and would keep the program's
        pipes open."""
        subprocess.run([self.exe_args.wine, "cmd", "/c", "exit"],
                       env=self.wine_env(), stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=WAIT)

    def start(self, env=None, closed=(), job_control=False):
        self.warm_up()
        return super().start(env, closed, job_control)

    def check_ended(self, status, what):
        returncode = self.program.wait()
        if returncode != status:
            raise Failure("%s: status %d, not %d; stderr: %s" %
                          (what, returncode, status, self.program.stderr()))
        wait_for(self.no_window, "the window to go (%s)" % what)

    def wait_for_prompt(self):
        wait_for(lambda: PROMPT in console_text(self.program.text()),
                 "the prompt")
        # The console reads keys once the prompt is out; a key typed a
        # moment earlier is still read.
        time.sleep(0.3)

    def screen_size(self):
        result = self.display.run("xdotool", "getdisplaygeometry")
        width, height = result.stdout.split()
        return int(width), int(height)


def at_prompt(session, key):
    program = session.start()
    session.wait_for_prompt()
    program.type(key)
    return program, session.window()


def expect_letterboxed(session, window, width, height, x, y, yaw, pitch,
                       what):
    session.expect_picture(
        window, width, height,
        letterboxed(session.shot_raster(yaw, pitch), width, height),
        "%s: pointer at (%d, %d), yaw %d, pitch %d" % (what, x, y, yaw,
                                                       pitch))


# (window x, window y, yaw, pitch) at 3x, as for the Linux window.
POINTS_AT_3X = [
    (49, 117, 32, 32),
    (301, 541, 200, 150),
    (959, 719, 126, 199),  # the far corner: driver 638, 199
    (0, 0, 0, 0),          # the near corner
]


def turn_and_click(session):
    """A key opens the window at 960x720; the picture follows the pointer
    inside the window, at its corners and outside it (the driver's
    position clamped to the picture's edge); a click ends the run."""
    program, window = at_prompt(session, b" ")
    if session.geometry(window) != (960, 720):
        raise Failure("the window is not 960x720 but %dx%d" %
                      session.geometry(window))
    for x, y, yaw, pitch in POINTS_AT_3X:
        session.point_at(window, x, y)
        session.expect_picture(window, 960, 720,
                               session.shot_at_3x(yaw, pitch),
                               "yaw %d, pitch %d" % (yaw, pitch))
    # Outside the window, beside its right edge and below it: the pointer
    # is read anywhere on the screen.
    for x, y, yaw, pitch in [(1100, 200, 126, 55), (300, 900, 200, 199)]:
        session.point_at(window, x, y)
        session.expect_picture(window, 960, 720,
                               session.shot_at_3x(yaw, pitch),
                               "outside: yaw %d, pitch %d" % (yaw, pitch))
    # A click outside is another window's.
    session.point_at(window, 480, 360)
    session.click(1)
    session.check_ended(0, "a click")
    if program.stderr():
        raise Failure("stderr: " + program.stderr())


def full_screen(session):
    """Alt+Enter fills the screen with the picture between black margins,
    and gives the window back as it was."""
    program, window = at_prompt(session, b" ")
    screen_width, screen_height = session.screen_size()
    session.point_at(window, 301, 541)
    session.expect_picture(window, 960, 720, session.shot_at_3x(200, 150),
                           "before full screen")
    session.display.run("xdotool", "key", "--window", window, "alt+Return")
    wait_for(lambda: session.geometry(window) == (screen_width,
                                                  screen_height),
             "the window to fill the screen")
    # 1280x1024: a 1280x960 picture 32 pixels from the top.
    for x, y, yaw, pitch in [(640, 512, 64, 100), (1279, 1023, 126, 199)]:
        session.point_at(window, x, y)
        expect_letterboxed(session, window, screen_width, screen_height, x, y,
                           yaw, pitch, "full screen")
    session.display.run("xdotool", "key", "--window", window, "alt+Return")
    wait_for(lambda: session.geometry(window) == (960, 720),
             "the window back at 960x720")
    session.point_at(window, 49, 117)
    session.expect_picture(window, 960, 720, session.shot_at_3x(32, 32),
                           "back from full screen")
    session.click(1)
    session.check_ended(0, "a click after full screen")


def resized_window(session):
    """Other sizes: letterboxed, each pixel the source pixel under its
    centre, also where a centre lies exactly on a boundary between two
    source pixels (1000x750: every column 25 of 50), where GDI's own
    stretching would take the other one."""
    program, window = at_prompt(session, b" ")
    cases = [
        (1000, 750, [(3, 2, 2, 0), (500, 375, 64, 100),
                     (999, 749, 126, 199)]),
        (400, 300, [(2, 1, 4, 1), (201, 151, 66, 101)]),
        (1000, 500, [(50, 250, 0, 100), (167 + 333, 250, 64, 100)]),
    ]
    for width, height, points in cases:
        session.display.run("xdotool", "windowsize", window, str(width),
                            str(height))
        wait_for(lambda: session.geometry(window) == (width, height),
                 "the window at %dx%d" % (width, height))
        for x, y, yaw, pitch in points:
            session.point_at(window, x, y)
            expect_letterboxed(session, window, width, height, x, y, yaw,
                               pitch, "%dx%d" % (width, height))
    session.click(2)  # the middle button ends it too
    session.check_ended(0, "a middle click")


def esc_at_prompt(session):
    """Esc ends the program at the prompt: no window, status 0, nothing
    more printed."""
    program = session.start()
    session.wait_for_prompt()
    program.type(b"\x1b")
    session.check_ended(0, "Esc at the prompt")
    text = console_text(program.text())
    if not text.endswith(PROMPT + b"\n"):
        raise Failure("more output after the prompt: %r" % text)
    if not session.no_window():
        raise Failure("a window appeared")


def arrow_at_prompt(session):
    """A key without a character code goes on to the window too."""
    program, window = at_prompt(session, b"\x1b[A")
    session.point_at(window, 480, 360)
    session.click(3)  # the right button ends it too
    session.check_ended(0, "a right click")


def run_to_click(session, args, key, at, yaw_pitch, what):
    """zcube.exe with `args` and, through a pipe, `key` (None: no input):
    its 960x720 window's picture checked with the pointer at `at`, then a
    left click. Gives the status and standard error."""
    process = subprocess.Popen(
        [session.wrapper, *args],
        stdin=subprocess.DEVNULL if key is None else subprocess.PIPE,
        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
        env=session.wine_env())
    try:
        if key is not None:
            process.stdin.write(key)
            process.stdin.close()
            process.stdin = None
        window = session.window()
        session.point_at(window, *at)
        session.expect_picture(window, 960, 720, session.shot_at_3x(*yaw_pitch),
                               what)
        session.click(1)
        _, stderr = process.communicate(timeout=WAIT)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    return process.returncode, stderr


def stdin_not_a_console(session):
    """From a pipe a key is the next byte; the end of the input is Esc."""
    session.warm_up()
    empty = subprocess.run([session.wrapper], stdin=subprocess.DEVNULL,
                           capture_output=True, env=session.wine_env(),
                           timeout=WAIT)
    if empty.returncode != 0 or not empty.stdout.rstrip().endswith(PROMPT):
        raise Failure("empty input: status %d, output %r" %
                      (empty.returncode, empty.stdout))
    if not session.no_window():
        raise Failure("empty input: a window appeared")
    status, stderr = run_to_click(session, [], b"x", (49, 117), (32, 32),
                                  "a piped key")
    if status != 0:
        raise Failure("a piped key: status %d, stderr %r" % (status, stderr))


def window_option(session):
    """--window opens the window without waiting for a key."""
    session.warm_up()
    status, stderr = run_to_click(session, ["--window"], None, (301, 541),
                                  (200, 150), "--window")
    if status != 0 or stderr:
        raise Failure("--window: status %d, stderr %r" % (status, stderr))


def close_button(session):
    """Closing the window ends the run as a button does."""
    program, window = at_prompt(session, b" ")
    session.display.run(session.exe_args.close, window)
    session.check_ended(0, "the close button")
    if program.stderr():
        raise Failure("stderr: " + program.stderr())


def help_and_version(session):
    """--help speaks of Windows; --version and a wrong argument as
    everywhere."""
    session.warm_up()

    def run(*args):
        return subprocess.run([session.wrapper, *args],
                              stdin=subprocess.DEVNULL, capture_output=True,
                              env=session.wine_env(), timeout=WAIT)
    version = run("--version")
    if version.returncode != 0 or not version.stdout.startswith(b"zcube "):
        raise Failure("--version: %r" % (version,))
    shown = run("--help")
    text = shown.stdout.decode()
    if (shown.returncode != 0 or "console" not in text or
            "SIGHUP" in text or "terminal" in text):
        raise Failure("--help does not speak of Windows: %r" % text)
    wrong = run("--frobnicate")
    if wrong.returncode != 2 or b"usage: zcube" not in wrong.stderr:
        raise Failure("a wrong argument: %r" % (wrong,))


def high_dpi(session):
    """At 150 % the window opens at 150 % of 960x720, and the picture is
    drawn at the window's own pixels: 1440x1080 exactly."""
    key = r"HKCU\Control Panel\Desktop"
    env = session.wine_env()
    wine = session.exe_args.wine
    subprocess.run([wine, "reg", "add", key, "/v", "LogPixels", "/t",
                    "REG_DWORD", "/d", "144", "/f"], env=env,
                   stdin=subprocess.DEVNULL, capture_output=True, check=True,
                   timeout=WAIT)
    # The server reads the scale as it starts.
    subprocess.run(["wineserver", "-k"], env=env)
    subprocess.run(["wineserver", "-w"], env=env)
    try:
        program, window = at_prompt(session, b" ")
        if session.geometry(window) != (1440, 1080):
            raise Failure("at 150 %%, the window is %dx%d, not 1440x1080" %
                          session.geometry(window))
        # Column 719 of 1440 shows source column (2*719+1)*320/2880 = 159.
        session.point_at(window, 719, 539)
        expect_letterboxed(session, window, 1440, 1080, 719, 539, 62, 99,
                           "at 150 %")
        session.click(1)
        session.check_ended(0, "a click at 150 %")
    finally:
        subprocess.run(["wineserver", "-k"], env=env)
        subprocess.run(["wineserver", "-w"], env=env)
        subprocess.run([wine, "reg", "delete", key, "/v", "LogPixels", "/f"],
                       env=env, stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=WAIT)


def small_screen(session):
    """On a screen too small for 960x720 with the window's frame, the window
    takes the largest 4:3 size that fits with it, all of it on the screen;
    the far corner still turns the cube to the last pixel."""
    program, window = at_prompt(session, b" ")
    width, height = session.geometry(window)
    fits = fit_picture(width, height)
    if fits[2:] != (width, height) or not (400 <= height < 480):
        raise Failure("on a 640x480 screen the window is %dx%d" %
                      (width, height))
    session.point_at(window, width - 1, height - 1)
    expect_letterboxed(session, window, width, height, width - 1, height - 1,
                       126, 199, "%dx%d" % (width, height))
    session.click(1)
    session.check_ended(0, "a click")


SCREENS = {"high_dpi": "2048x1536x24", "small_screen": "640x480x24"}

SCENARIOS = {
    "turn_and_click": turn_and_click,
    "full_screen": full_screen,
    "resized_window": resized_window,
    "esc_at_prompt": esc_at_prompt,
    "arrow_at_prompt": arrow_at_prompt,
    "stdin_not_a_console": stdin_not_a_console,
    "window_option": window_option,
    "close_button": close_button,
    "help_and_version": help_and_version,
    "high_dpi": high_dpi,
    "small_screen": small_screen,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--zcube", required=True)
    parser.add_argument("--shot", required=True)
    parser.add_argument("--wine", required=True)
    parser.add_argument("--close",
                        help="the program that presses a window's close button")
    args = parser.parse_args()
    screen = SCREENS.get(args.scenario, "1280x1024x24")
    return run_scenario(SCENARIOS[args.scenario], args.scenario,
                        "zcube-wine-",
                        lambda workdir: WineSession(args, workdir, screen))


if __name__ == "__main__":
    sys.exit(main())
