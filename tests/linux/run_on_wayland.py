#!/usr/bin/env python3
"""Runs zcube on a Wayland compositor without Xwayland, as on a Wayland
desktop: Debian's weston with its x11 backend (which gives it a seat) and
the pixman renderer, on an Xvfb display of the test's own, with a socket of
its own; zcube gets WAYLAND_DISPLAY and no DISPLAY. xdotool on the Xvfb moves
and clicks weston's pointer, and weston's output window on the Xvfb is the
capture of what the compositor shows.

Usage: run_on_wayland.py SCENARIO --zcube PATH --shot PATH
"""

import argparse
import os
import signal
import subprocess
import sys

from run_in_window import (POINTS_AT_3X, Display, Failure, Program,
                           letterboxed, raw_rgb, run_scenario, shell_status,
                           wait_for)

SCREEN = (1600, 1200)  # the Xvfb's
OUTPUT = (1280, 1024)  # weston's, a window at the Xvfb's top left
WESTON_INI = """[core]
idle-time=0
[shell]
background-color=0xff204060
panel-position=none
locking=false
animation=none
startup-animation=none
"""
# weston's x11 backend takes the pointer's place from the X server only
# where the pointer enters its window and follows it by the differences of
# later motion, so the pointer is placed by entering from a place off its
# window (Session.away), and weston starts with it there.
WIDTH, HEIGHT = 960, 720


class Compositor:
    """weston on its own socket in the display's session."""

    def __init__(self, display, workdir, scale=1, xwayland=False, name=""):
        self.display = display
        self.scale = scale
        self.runtime = os.path.join(workdir, "runtime" + name)
        os.mkdir(self.runtime, 0o700)
        config = os.path.join(workdir, "weston%s.ini" % name)
        with open(config, "w") as ini:
            ini.write(WESTON_INI)
        self.socket = "zcube-test-%d%s" % (os.getpid(), name)
        env = display.env()
        env["XDG_RUNTIME_DIR"] = self.runtime
        self.log = open(os.path.join(workdir, "weston%s.log" % name), "wb")
        self.process = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman",
             "--socket=" + self.socket, "--config=" + config,
             "--width=%d" % OUTPUT[0], "--height=%d" % OUTPUT[1],
             "--scale=%d" % scale] + (["--xwayland"] if xwayland else []),
            env=env, stdin=subprocess.DEVNULL, stdout=self.log,
            stderr=self.log)
        try:
            wait_for(lambda: self.process.poll() is not None or
                     os.path.exists(os.path.join(self.runtime, self.socket)),
                     "weston's socket")
            if self.process.poll() is not None:
                raise Failure("weston did not start; see weston.log")
            self.window = wait_for(self.output_window, "weston's window")
        except BaseException:
            self.close()
            raise

    def output_window(self):
        """weston's output window on the Xvfb, once it is there."""
        result = self.display.run("xwininfo", "-root", "-children")
        for line in result.stdout.decode().splitlines():
            if '"Weston Compositor' in line:
                return line.split()[0]
        return None

    def xwayland_display(self):
        """The X display of weston's Xwayland, from weston's log."""
        def named():
            with open(self.log.name, "rb") as log:
                for line in log.read().decode(errors="replace").splitlines():
                    if "xserver listening on display " in line:
                        return line.rsplit(" ", 1)[1]
            return None
        return wait_for(named, "weston's Xwayland")

    def client_env(self, wayland=True, x11=False):
        """A client's environment: the Wayland socket, Xwayland's display,
        or both as in a Wayland session."""
        env = self.display.env()
        env.pop("DISPLAY")
        env["XDG_RUNTIME_DIR"] = self.runtime
        if wayland:
            env["WAYLAND_DISPLAY"] = self.socket
        if x11:
            env["DISPLAY"] = self.xwayland_display()
        return env

    def capture(self, path):
        """What the compositor shows, as RGB rows of its output's pixels."""
        self.display.run("timeout", "20", "import", "-window", self.window,
                         path)
        pixels = raw_rgb(path)
        width, height = OUTPUT[0] * self.scale, OUTPUT[1] * self.scale
        if len(pixels) != width * height * 3:
            raise Failure("capture %s is not %dx%d" % (path, width, height))
        return pixels

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def region(pixels, x, y, width, height, output_width=OUTPUT[0]):
    stride = output_width * 3
    return b"".join(pixels[(y + r) * stride + x * 3:
                           (y + r) * stride + (x + width) * 3]
                    for r in range(height))


def find_picture(pixels, expected, scale=1):
    """The top left (x, y) of the output where `expected`, a WIDTH x HEIGHT
    picture (times `scale` on a scaled output), is shown whole, or None."""
    width, height = WIDTH * scale, HEIGHT * scale
    output_width, output_height = OUTPUT[0] * scale, OUTPUT[1] * scale
    row = height // 2
    needle = expected[row * width * 3:(row + 1) * width * 3]
    start = 0
    while True:
        at = pixels.find(needle, start)
        if at < 0:
            return None
        start = at + 1
        if at % 3:
            continue
        x, y = at // 3 % output_width, at // 3 // output_width - row
        if x + width > output_width or y < 0 or y + height > output_height:
            continue
        if region(pixels, x, y, width, height, output_width) == expected:
            return x, y


# The compositor's pointer, drawn mostly right of and below its place.
CURSOR_BOX = (-8, -8, 32, 32)  # left, top, right, bottom of it


def without_cursor(pixels, expected, x, y):
    """`pixels`, a WIDTH x HEIGHT region, with `expected`'s pixels where the
    compositor's cursor may be drawn, at (x, y) of the region."""
    pixels = bytearray(pixels)
    stride = WIDTH * 3
    left, top, right, bottom = CURSOR_BOX
    for row in range(max(y + top, 0), min(y + bottom, HEIGHT)):
        start = row * stride + max(x + left, 0) * 3
        end = row * stride + min(x + right, WIDTH) * 3
        pixels[start:end] = expected[start:end]
    return bytes(pixels)


def margin_free(pixels, x, y):
    """No black margin of the window beside the picture at (x, y): the
    lines just outside it are not all black (the window is WIDTH x HEIGHT,
    its picture filling it)."""
    sides = []
    if x > 0:
        sides.append(region(pixels, x - 1, y, 1, HEIGHT))
    if x + WIDTH < OUTPUT[0]:
        sides.append(region(pixels, x + WIDTH, y, 1, HEIGHT))
    if y > 0:
        sides.append(region(pixels, x, y - 1, WIDTH, 1))
    if y + HEIGHT < OUTPUT[1]:
        sides.append(region(pixels, x, y + HEIGHT, WIDTH, 1))
    return all(side.strip(b"\0") for side in sides)


class Session:
    def __init__(self, args, workdir, scale=1, xwayland=False):
        self.args = args
        self.scale = scale
        self.workdir = workdir
        # The Xvfb's screen and the place off weston's window, for the
        # output's scale.
        screen = (SCREEN[0] + OUTPUT[0] * (scale - 1),
                  SCREEN[1] + OUTPUT[1] * (scale - 1))
        self.away = (screen[0] - 50, screen[1] - 50)
        self.display = Display(workdir, "%dx%dx24" % screen)
        self.display.run("xdotool", "mousemove", str(self.away[0]),
                         str(self.away[1]))
        self.program = None
        self.captures = 0
        try:
            self.compositor = Compositor(self.display, workdir, scale,
                                         xwayland)
        except BaseException:
            self.display.close()
            raise

    def capture(self):
        self.captures += 1
        return self.compositor.capture(
            os.path.join(self.workdir, "output-%d.png" % self.captures))

    def shot_at_3x(self, yaw, pitch):
        """The window's picture, at the output's scale too."""
        path = os.path.join(self.workdir, "expected-%d-%d.png" % (yaw, pitch))
        subprocess.run([self.args.shot, str(yaw), str(pitch), "-o", path,
                        "--scale", str(3 * self.scale), "--aspect"],
                       check=True, timeout=60)
        return raw_rgb(path)

    def shot_raster(self, yaw, pitch):
        """The 320x200 frame as RGB, through the DAC as shown."""
        path = os.path.join(self.workdir, "raster-%d-%d.png" % (yaw, pitch))
        subprocess.run([self.args.shot, str(yaw), str(pitch), "-o", path],
                       check=True, timeout=60)
        return raw_rgb(path)

    def wait_for_picture(self, expected, what):
        """Captures until the output shows `expected` somewhere, whole;
        gives where."""
        found = {}

        def shown():
            found["at"] = find_picture(self.capture(), expected, self.scale)
            return found["at"]
        try:
            return wait_for(shown, what, interval=0.1)
        except Failure:
            raise Failure("%s: not shown; see output-%d.png" %
                          (what, self.captures))

    def move_pointer(self, x, y):
        """To (x, y) of weston's output, entering it from away."""
        self.display.run("xdotool", "mousemove", str(self.away[0]),
                         str(self.away[1]), "mousemove", "--window", self.compositor.window,
                         str(x), str(y))

    def start(self, env=None):
        """zcube past its prompt, its window shown with the pointer away
        from it: where the window lies in the output."""
        self.program = Program(self.args.zcube,
                               env or self.compositor.client_env(),
                               self.workdir)
        self.found_settings = self.program.found_settings
        self.program.wait_for_key_read(self.found_settings)
        self.program.type(b" ")
        # No pointer over the window yet: the mouse driver's position 0, 0.
        return self.wait_for_picture(self.shot_at_3x(0, 0),
                                     "the first picture")

    def check_ended(self, status, what):
        returncode = self.program.wait()
        if shell_status(returncode) != status:
            raise Failure("%s: status %d, not %d; stderr: %s" %
                          (what, shell_status(returncode), status,
                           self.program.stderr()))
        if self.program.settings() != self.found_settings:
            raise Failure("%s: the terminal settings changed" % what)

    def close(self):
        if self.program:
            self.program.close()
        self.compositor.close()
        self.display.close()


def turn_and_click(session):
    """The window appears at 960x720 and shows zcube-shot's picture for the
    pointer's place; when the pointer leaves the window the cube stays as
    the pointer last turned it (Wayland tells no position outside the
    window); a click ends the run with 0."""
    x0, y0 = session.start()
    if not margin_free(session.capture(), x0, y0):
        raise Failure("the window is larger than 960x720")
    # Away from the window to the side with more room.
    away_x = x0 // 2 if x0 > OUTPUT[0] - WIDTH - x0 else \
        (x0 + WIDTH + OUTPUT[0]) // 2
    for x, y, yaw, pitch in POINTS_AT_3X[:2]:
        expected = session.shot_at_3x(yaw, pitch)
        what = "yaw %d, pitch %d" % (yaw, pitch)
        session.move_pointer(x0 + x, y0 + y)
        wait_for(lambda: without_cursor(
            region(session.capture(), x0, y0, WIDTH, HEIGHT), expected, x,
            y) == expected, what + " with the pointer over the window",
            interval=0.1)
        session.move_pointer(away_x, y0 + HEIGHT // 2)
        where = session.wait_for_picture(expected, what + " after it left")
        if where != (x0, y0):
            raise Failure("the window moved from %s to %s" % ((x0, y0), where))
    session.move_pointer(x0 + WIDTH // 2, y0 + HEIGHT // 2)
    session.display.run("xdotool", "click", "1")
    session.check_ended(0, "a click")


def full_screen(session):
    """Alt+Enter: the window fills the output, the picture letterboxed in
    it, each pixel the source pixel under its centre; the pointer in the
    bottom right corner, in the margin, turns the cube to the last pixel
    (the compositor's cursor there, a few pixels of the margin, is left
    out)."""
    session.start()
    # weston's keyboard follows the focus of its window on the Xvfb.
    session.display.run("xdotool", "windowfocus", session.compositor.window)
    session.display.run("xdotool", "key", "alt+Return")
    corner = (OUTPUT[0] - 1, OUTPUT[1] - 1)
    session.move_pointer(*corner)
    expected = letterboxed(session.shot_raster(126, 199), *OUTPUT)
    cursor = 8  # its square at the corner
    stride = OUTPUT[0] * 3

    def shown():
        pixels = bytearray(session.capture())
        for row in range(OUTPUT[1] - cursor, OUTPUT[1]):
            end = (row + 1) * stride
            pixels[end - cursor * 3:end] = expected[end - cursor * 3:end]
        return pixels == expected
    try:
        wait_for(shown, "the full-screen picture", interval=0.1)
    except Failure:
        raise Failure("the full-screen picture: not shown; see output-%d.png"
                      % session.captures)
    session.display.run("xdotool", "click", "1")
    session.check_ended(0, "a click in full screen")


def compositor_dies(session):
    """The compositor's end: the display-error line and status 1, the
    terminal as it was."""
    session.start()
    session.compositor.process.send_signal(signal.SIGKILL)
    session.compositor.process.wait()
    session.check_ended(1, "the compositor's end")
    lines = [line for line in session.program.stderr().splitlines()
             if line.startswith("zcube:")]
    if len(lines) != 1 or not lines[0].startswith(
            "zcube: the display reported an error: "):
        raise Failure("no display-error line: %r" % session.program.stderr())


def scaled_output(both_displays):
    """On an output of scale 2 the window, 960x720 in the output's units,
    shows each pixel of the 6x picture exactly, not a blurred enlargement
    of a 3x one, with the title bar of its decorations above; the pointer
    turns the cube as at scale 1. With `both_displays`, as in a Wayland
    session, Xwayland's DISPLAY is set beside WAYLAND_DISPLAY: zcube takes
    the Wayland path all the same."""
    def scenario(session):
        env = session.compositor.client_env(wayland=True, x11=both_displays)
        x0, y0 = session.start(env)
        output_width = OUTPUT[0] * 2
        background = bytes.fromhex("204060") * WIDTH * 2
        if y0 < 2:
            raise Failure("no room for a title bar above the window")
        # libdecor may draw the decorations after the first picture.
        try:
            wait_for(lambda: region(session.capture(), x0, y0 - 2, WIDTH * 2,
                                    1, output_width) != background,
                     "the title bar", interval=0.1)
        except Failure:
            raise Failure("no title bar above the window; see output-%d.png"
                          % session.captures)
        left, top, right, bottom = CURSOR_BOX
        for x, y, yaw, pitch in POINTS_AT_3X[:2]:
            expected = session.shot_at_3x(yaw, pitch)
            what = "yaw %d, pitch %d at scale 2" % (yaw, pitch)

            def shown():
                # Again each time: under load weston's x11 backend may miss
                # an entry into its window.
                session.move_pointer(x0 + 2 * x, y0 + 2 * y)
                pixels = bytearray(region(session.capture(), x0, y0,
                                          WIDTH * 2, HEIGHT * 2,
                                          output_width))
                stride = WIDTH * 2 * 3
                # The compositor's cursor, drawn at twice its size.
                for row in range(max(2 * (y + top), 0),
                                 min(2 * (y + bottom), HEIGHT * 2)):
                    start = row * stride + max(2 * (x + left), 0) * 3
                    end = row * stride + min(2 * (x + right), WIDTH * 2) * 3
                    pixels[start:end] = expected[start:end]
                return bytes(pixels) == expected
            try:
                wait_for(shown, what, interval=0.1)
            except Failure:
                raise Failure("%s: not shown; see output-%d.png" %
                              (what, session.captures))
        session.move_pointer(x0 + WIDTH, y0 + HEIGHT)
        session.display.run("xdotool", "click", "1")
        session.check_ended(0, "a click")
    return scenario


def xwayland_compositor_ends(session):
    """Under Xwayland (DISPLAY alone), the compositor's normal end (its
    SIGTERM, as at a logout): the display-error line and status 1. Its
    window manager may end before its X server, taking the window with it:
    a race, so run a few times."""
    for run in range(ROUNDS):
        if run:
            session.program.close()
            session.compositor = Compositor(session.display, session.workdir,
                                            1, True, "-%d" % run)
        env = session.compositor.client_env(wayland=False, x11=True)
        session.program = Program(session.args.zcube, env, session.workdir)
        session.found_settings = session.program.found_settings
        session.program.wait_for_key_read(session.found_settings)
        session.program.type(b" ")
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible",
                        "--name", "^zcube$"], env=env, capture_output=True,
                       check=True, timeout=60)
        session.compositor.process.send_signal(signal.SIGTERM)
        session.compositor.process.wait()
        session.compositor.close()
        what = "the compositor's end under Xwayland, run %d" % (run + 1)
        session.check_ended(1, what)
        lines = [line for line in session.program.stderr().splitlines()
                 if line.startswith("zcube:")]
        if len(lines) != 1 or not lines[0].startswith(
                "zcube: the display reported an error: "):
            raise Failure("%s: no display-error line: %r" %
                          (what, session.program.stderr()))


# Enough for the old fault to show in most runs of the test.
ROUNDS = 4

SCENARIOS = {
    "turn_and_click": turn_and_click,
    "compositor_dies": compositor_dies,
    "full_screen": full_screen,
    "scaled_output": scaled_output(False),
    "scaled_wayland_session": scaled_output(True),
    "xwayland_compositor_ends": xwayland_compositor_ends,
}
# (output scale, with Xwayland) of the scenarios on another than a plain
# output of scale 1.
OUTPUTS = {
    "scaled_output": (2, False),
    "scaled_wayland_session": (2, True),
    "xwayland_compositor_ends": (1, True),
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--zcube", required=True)
    parser.add_argument("--shot", required=True)
    args = parser.parse_args()
    return run_scenario(SCENARIOS[args.scenario], args.scenario,
                        "zcube-wayland-",
                        lambda workdir: Session(
                            args, workdir,
                            *OUTPUTS.get(args.scenario, (1, False))))


if __name__ == "__main__":
    sys.exit(main())
