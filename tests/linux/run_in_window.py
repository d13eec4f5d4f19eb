#!/usr/bin/env python3
"""Runs zcube as a person does: on a pseudo-terminal of its own, with its
window on an Xvfb display of its own, driven with xdotool, and checks what
it shows and how it ends.

Usage: run_in_window.py SCENARIO --zcube PATH --shot PATH --close PATH
                        --flood PATH
"""

import argparse
import fcntl
import os
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time

WAIT = 30.0  # seconds; generous for a loaded machine or a sanitizer build
PROMPT = b"Press any key to continue...\r\n"
WINDOW_NAME = "^zcube$"


class Failure(Exception):
    pass


def wait_for(condition, what, timeout=WAIT, interval=0.02):
    """Polls `condition` until it gives a true value, which is returned."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


def shell_status(returncode):
    """The status a shell reports: 128 + N for a process ended by signal N."""
    return 128 - returncode if returncode < 0 else returncode


class Display:
    """An Xvfb server on a free display number, its screen WIDTHxHEIGHTxDEPTH
    `screen`."""

    def __init__(self, workdir, screen="1280x1024x24"):
        read_end, write_end = os.pipe()
        self.log = open(os.path.join(workdir, "xvfb.log"), "wb")
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             screen, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL,
            stdout=self.log, stderr=self.log)
        os.close(write_end)
        number = b""
        end = time.monotonic() + WAIT
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], 0.5)
            if ready:
                chunk = os.read(read_end, 64)
                if not chunk:
                    break
                number += chunk
            if self.process.poll() is not None or time.monotonic() > end:
                break
        os.close(read_end)
        if not number.strip():
            raise Failure("Xvfb did not start")
        self.name = ":" + number.decode().strip()

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("XAUTHORITY", None)
        return env

    def run(self, *command, timeout=WAIT, check=True):
        result = subprocess.run(list(command), env=self.env(),
                                capture_output=True, timeout=timeout)
        if check and result.returncode != 0:
            raise Failure("%s failed: %s" % (" ".join(command),
                                             result.stderr.decode()))
        return result

    def close(self):
        if self.process.poll() is not None:
            self.log.close()
            return
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


# A shell's job control, and nothing else of a shell: runs the program in
# a process group of its own in the foreground of the terminal, as a shell
# does, so that it can be stopped (a process group without a parent in the
# session, "orphaned", is not), waits for it through stops, and ends with
# its status.
JOB_CONTROL = r"""
import os, sys
go_read, go_write = os.pipe()
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.close(go_write)
    os.read(go_read, 1)  # until it is the terminal's foreground
    os.execv(sys.argv[1], sys.argv[1:])
os.setpgid(pid, pid)
os.tcsetpgrp(0, pid)
os.close(go_write)
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if os.WIFEXITED(status):
        sys.exit(os.WEXITSTATUS(status))
    if os.WIFSIGNALED(status):
        sys.exit(128 + os.WTERMSIG(status))
"""


class Program:
    """zcube with a pseudo-terminal as its controlling terminal; `closed`
    descriptors of 0, 1, 2 are closed before it starts, and under
    `job_control` it runs as a shell's job."""

    def __init__(self, zcube, env, workdir, closed=(), job_control=False):
        self.master, self.slave = os.openpty()
        self.stderr_path = os.path.join(workdir, "stderr.txt")
        self.job_control = job_control
        # Read before the program starts: it may be in its raw key read
        # before a later look.
        self.found_settings = self.settings()

        def set_up():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            # SIGQUIT dumps no core into the test's directory.
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            for descriptor in closed:
                os.close(descriptor)

        command = [zcube]
        if job_control:
            command = [sys.executable, "-c", JOB_CONTROL, zcube]
        with open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen(
                command, stdin=self.slave, stdout=self.slave, stderr=stderr,
                env=env, start_new_session=True, preexec_fn=set_up)
        self.output = bytearray()
        self.lock = threading.Lock()
        self.stopping = False
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while not self.stopping:
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if not ready:
                continue
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                return
            if not chunk:
                return
            with self.lock:
                self.output += chunk

    def zcube_pid(self):
        """The program's process: the job's when under job control."""
        if not self.job_control:
            return self.process.pid
        path = "/proc/%d/task/%d/children" % ((self.process.pid,) * 2)

        def child():
            try:
                with open(path) as children:
                    pids = children.read().split()
            except OSError:
                return None
            return int(pids[0]) if pids else None
        return wait_for(child, "the job's process")

    def state(self):
        """The process state letter from /proc: T while stopped."""
        with open("/proc/%d/stat" % self.zcube_pid()) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]

    def rss_kb(self):
        with open("/proc/%d/status" % self.zcube_pid()) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        raise Failure("no VmRSS")

    def text(self):
        with self.lock:
            return bytes(self.output)

    def settings(self):
        """The terminal's settings as `stty -g` prints them."""
        return subprocess.run(["stty", "-g"], stdin=self.slave,
                              capture_output=True, text=True,
                              check=True).stdout.strip()

    def type(self, keys):
        os.write(self.master, keys)

    def wait_for_key_read(self, found_settings):
        """Waits until the prompt is out and the terminal is raw for the
        key read, so that a key typed now is read by the program."""
        wait_for(lambda: PROMPT in self.text(), "the prompt")
        wait_for(lambda: self.settings() != found_settings,
                 "the terminal to be raw for the key read")

    def wait(self):
        try:
            return self.process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failure("zcube did not end")

    def stderr(self):
        with open(self.stderr_path, "rb") as stderr:
            return stderr.read().decode(errors="replace")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stopping = True
        self.reader.join()
        os.close(self.master)
        os.close(self.slave)


def raw_rgb(path, *extra):
    return subprocess.run(["convert", path, *extra, "-depth", "8",
                           "rgb:-"], capture_output=True, check=True,
                          timeout=WAIT).stdout


class Session:
    def __init__(self, args, workdir, screen="1280x1024x24"):
        self.args = args
        self.workdir = workdir
        self.display = Display(workdir, screen)
        self.program = None
        self.shots = 0
        self.helpers = []  # processes beside the program, as a window manager
        self.scenario = None

    def start(self, env=None, closed=(), job_control=False):
        self.program = Program(self.args.zcube,
                               env if env is not None else self.display.env(),
                               self.workdir, closed, job_control)
        self.found_settings = self.program.found_settings
        return self.program

    def window(self):
        result = self.display.run("xdotool", "search", "--sync",
                                  "--onlyvisible", "--name", WINDOW_NAME)
        return result.stdout.split()[0].decode()

    def no_window(self):
        result = self.display.run("xdotool", "search", "--name", WINDOW_NAME,
                                  check=False)
        return not result.stdout.strip()

    def geometry(self, window):
        result = self.display.run("xdotool", "getwindowgeometry", window)
        for line in result.stdout.decode().splitlines():
            if "Geometry:" in line:
                width, height = line.split()[-1].split("x")
                return int(width), int(height)
        raise Failure("no geometry for window " + window)

    def screenshot(self, window, width, height):
        self.shots += 1
        path = os.path.join(self.workdir, "window-%d.png" % self.shots)
        self.display.run("timeout", "20", "import", "-window", window, path)
        pixels = raw_rgb(path)
        if len(pixels) != width * height * 3:
            return path, None
        return path, pixels

    def expect_picture(self, window, width, height, expected, what):
        """Takes screenshots until the window shows `expected` exactly."""
        last = {}

        def matches():
            path, pixels = self.screenshot(window, width, height)
            last["path"], last["pixels"] = path, pixels
            return pixels == expected

        try:
            wait_for(matches, what, interval=0.05)
        except Failure:
            pixels = last.get("pixels")
            if pixels is None:
                raise Failure("%s: screenshot %s is not %dx%d" %
                              (what, last.get("path"), width, height))
            wrong = [i // 3 for i in range(0, len(expected), 3)
                     if pixels[i:i + 3] != expected[i:i + 3]]
            first = wrong[0]
            raise Failure("%s: %d pixels differ, the first at (%d, %d); see %s"
                          % (what, len(wrong), first % width, first // width,
                             last["path"]))

    def shot_at_3x(self, yaw, pitch):
        return self.shot_at(3, yaw, pitch)

    def shot_at(self, scale, yaw, pitch):
        """zcube-shot's picture at `scale` times, rows stretched for 4:3."""
        path = os.path.join(self.workdir, "expected-%dx-%d-%d.png" %
                            (scale, yaw, pitch))
        subprocess.run([self.args.shot, str(yaw), str(pitch), "-o", path,
                        "--scale", str(scale), "--aspect"], check=True,
                       timeout=WAIT)
        return raw_rgb(path)

    def shot_raster(self, yaw, pitch):
        """The 320x200 frame as RGB, through the DAC as shown."""
        path = os.path.join(self.workdir, "raster-%d-%d.png" % (yaw, pitch))
        subprocess.run([self.args.shot, str(yaw), str(pitch), "-o", path],
                       check=True, timeout=WAIT)
        return raw_rgb(path)

    def point_at(self, window, x, y):
        self.display.run("xdotool", "mousemove", "--window", window, str(x),
                         str(y))

    def click(self, button=1):
        self.display.run("xdotool", "click", str(button))

    def check_ended(self, status, what):
        returncode = self.program.wait()
        if shell_status(returncode) != status:
            raise Failure("%s: status %d, not %d; stderr: %s" %
                          (what, shell_status(returncode), status,
                           self.program.stderr()))
        if self.program.settings() != self.found_settings:
            raise Failure("%s: the terminal settings changed" % what)
        if not self.no_window():
            raise Failure("%s: the window is still there" % what)

    def close(self):
        if self.program:
            self.program.close()
        for helper in self.helpers:
            if helper.poll() is None:
                helper.kill()
                helper.wait()
        self.display.close()


def continue_at_prompt(session, key):
    program = session.start()
    program.wait_for_key_read(session.found_settings)
    program.type(key)
    window = session.window()
    return program, window


# (window x, window y, yaw, pitch) at 3x: driver x = 2 * (x // 3), driver
# y = (2y + 1) * 200 // 1440, the row under the pixel's centre; yaw and
# pitch are their low bytes.
POINTS_AT_3X = [
    (49, 117, 32, 32),
    (301, 541, 200, 150),
    (959, 719, 126, 199),  # the far corner: driver 638, 199
]


def turn_and_click(session):
    program, window = continue_at_prompt(session, b" ")
    if session.geometry(window) != (960, 720):
        raise Failure("the window is not 960x720")
    for x, y, yaw, pitch in POINTS_AT_3X:
        session.point_at(window, x, y)
        session.expect_picture(window, 960, 720,
                               session.shot_at_3x(yaw, pitch),
                               "yaw %d, pitch %d" % (yaw, pitch))
    session.click(1)
    session.check_ended(0, "a click")
    if program.stderr():
        raise Failure("stderr: " + program.stderr())


def at_rest_over_and_beside(session):
    """At rest the program waits for the pointer: a move over the window
    wakes it, and so does one beside the window, which the mouse driver
    sees clamped to the picture's edge."""
    program, window = continue_at_prompt(session, b" ")
    # (window x, window y, yaw, pitch): beside the right edge the driver's x
    # is 638.
    for x, y, yaw, pitch in [(301, 541, 200, 150), (1100, 200, 126, 55),
                             (1100, 400, 126, 111), (49, 117, 32, 32)]:
        time.sleep(0.5)  # long enough to be at rest
        session.point_at(window, x, y)
        session.expect_picture(window, 960, 720,
                               session.shot_at_3x(yaw, pitch),
                               "yaw %d, pitch %d" % (yaw, pitch))
    session.click(1)
    session.check_ended(0, "a click")


def esc_at_prompt(session):
    program = session.start()
    program.wait_for_key_read(session.found_settings)
    program.type(b"\x1b")
    session.check_ended(0, "Esc at the prompt")
    if not program.text().endswith(PROMPT):
        raise Failure("more output after the prompt: %r" % program.text())


def arrow_at_prompt(session):
    program, window = continue_at_prompt(session, b"\x1b[A")
    session.point_at(window, 480, 360)
    session.click(3)  # the right button ends it too
    session.check_ended(0, "a right click")


def close_button(session):
    """Closing the window ends the run as a button does."""
    program, window = continue_at_prompt(session, b" ")
    session.display.run(session.args.close, window)
    session.check_ended(0, "the close button")
    if program.stderr():
        raise Failure("stderr: " + program.stderr())


def ctrl_c_at_prompt_then_sigint(session):
    program, window = continue_at_prompt(session, b"\x03")
    # The terminal is back in its own mode now, so Ctrl-C is SIGINT.
    wait_for(lambda: program.settings() == session.found_settings,
             "the terminal settings to be put back")
    program.type(b"\x03")
    session.check_ended(130, "Ctrl-C in graphics")


def signal_in_graphics(signal_number, status):
    def scenario(session):
        program, window = continue_at_prompt(session, b"k")
        program.process.send_signal(signal_number)
        session.check_ended(status, signal.Signals(signal_number).name)
    return scenario


def closed_descriptors(session):
    """Closed standard descriptors are opened on /dev/null first: the
    display connection never takes their place. Without standard input the
    key read meets the end of the input, which reads as Esc."""
    for closed, shows_window in [((1,), True), ((2,), True), ((0,), False),
                                 ((0, 1, 2), False)]:
        what = "descriptors %s closed" % (closed,)
        program = session.start(closed=closed)
        if shows_window:
            # Standard output may be gone: the raw terminal says the key
            # read is waiting.
            wait_for(lambda: program.settings() != session.found_settings,
                     what + ": the key read")
            program.type(b" ")
            window = session.window()
            session.point_at(window, 49, 117)
            session.expect_picture(window, 960, 720,
                                   session.shot_at_3x(32, 32), what)
            session.click(1)
        session.check_ended(0, what)
        if 2 not in closed and program.stderr():
            raise Failure("%s: stderr: %s" % (what, program.stderr()))
        program.close()
        session.program = None


def sigquit_at_prompt(session):
    """SIGQUIT while the key read waits: the terminal is put back and the
    program ends by the signal. On a bare terminal, with no shell to put
    the terminal back in its place."""
    program = session.start()
    program.wait_for_key_read(session.found_settings)
    program.process.send_signal(signal.SIGQUIT)
    session.check_ended(131, "SIGQUIT at the prompt")


def stop_and_continue_at_prompt(session):
    """Stopped at the prompt (SIGTSTP), the terminal is the shell's again;
    continued (SIGCONT), the key read is raw again: one key, no Enter."""
    program = session.start(job_control=True)
    program.wait_for_key_read(session.found_settings)
    pid = program.zcube_pid()
    os.kill(pid, signal.SIGTSTP)
    wait_for(lambda: program.state() == "T", "the program to stop")
    if program.settings() != session.found_settings:
        raise Failure("stopped with the terminal still raw")
    os.kill(pid, signal.SIGCONT)
    wait_for(lambda: program.settings() != session.found_settings,
             "the terminal to be raw again")
    program.type(b"k")
    window = session.window()
    session.point_at(window, 301, 541)
    session.expect_picture(window, 960, 720, session.shot_at_3x(200, 150),
                           "after the stop")
    session.click(1)
    session.check_ended(0, "a click after the stop")


FLOOD_SECONDS = 5
# Far above anything the window needs, far below what an unbounded queue
# of motion events takes in the flood (hundreds of MB).
FLOOD_GROWTH_KB = 64 * 1024


def motion_flood(session):
    """Pointer motion as fast as the X server takes it: memory stays flat,
    and afterwards the picture follows the pointer and a click ends the
    run."""
    program, window = continue_at_prompt(session, b" ")
    session.point_at(window, 10, 10)
    before = program.rss_kb()
    flood = subprocess.Popen(
        [session.args.flood, window, str(FLOOD_SECONDS)],
        env=session.display.env(), stdout=subprocess.PIPE,
        stderr=subprocess.PIPE)
    peak = before
    while flood.poll() is None:
        peak = max(peak, program.rss_kb())
        time.sleep(0.1)
    out, err = flood.communicate()
    if flood.returncode != 0:
        raise Failure("the flood failed: %s" % err.decode())
    if peak - before > FLOOD_GROWTH_KB:
        raise Failure("memory grew from %d kB to %d kB in the flood (%s)" %
                      (before, peak, out.decode().strip()))
    for x, y, yaw, pitch in POINTS_AT_3X[:2]:
        session.point_at(window, x, y)
        session.expect_picture(window, 960, 720,
                               session.shot_at_3x(yaw, pitch),
                               "after the flood, yaw %d, pitch %d" %
                               (yaw, pitch))
    session.click(1)
    session.check_ended(0, "a click after the flood")


def window_destroyed(session):
    """Another program destroys the window (not a close request): the run
    ends through the program's own shutdown, as with the close button."""
    program, window = continue_at_prompt(session, b" ")
    session.display.run("xdotool", "windowclose", window)
    session.check_ended(0, "the window destroyed")
    if program.stderr():
        raise Failure("stderr: " + program.stderr())


def sigterm_at_prompt(session):
    """The terminal is raw while the key read waits: it is put back."""
    program = session.start()
    program.wait_for_key_read(session.found_settings)
    program.process.send_signal(signal.SIGTERM)
    session.check_ended(143, "SIGTERM at the prompt")


def fit_picture(width, height):
    """The largest centred 4:3 rectangle in the window: x, y, w, h."""
    if width * 3 >= height * 4:
        w, h = height * 4 // 3, height
    else:
        w, h = width, width * 3 // 4
    return (width - w) // 2, (height - h) // 2, w, h


def under_centre(p, size, source_size):
    """The source pixel under the centre of pixel p of `size`."""
    return (2 * p + 1) * source_size // (2 * size)


def letterboxed(raster, width, height):
    """The window's expected pixels: black margins, and in the picture each
    pixel the source pixel under its centre."""
    x, y, w, h = fit_picture(width, height)
    black = b"\0\0\0"
    columns = [under_centre(c, w, 320) * 3 for c in range(w)]
    rows = []
    for r in range(height):
        if r < y or r >= y + h:
            rows.append(black * width)
            continue
        source = under_centre(r - y, h, 200) * 960
        row = b"".join(raster[source + c:source + c + 3] for c in columns)
        rows.append(black * x + row + black * (width - x - w))
    return b"".join(rows)


def resized_window(session):
    """Windows of other sizes and shapes: the picture letterboxed, each
    pixel the source pixel under its centre, and the pointer on a pixel
    turning the cube to that source pixel; in a margin it clamps to the
    edge."""
    program, window = continue_at_prompt(session, b" ")
    # (window x, window y, yaw, pitch) for each size.
    cases = [
        # 400x300: column c shows source column (2c+1)*320/800 and row r
        # source row (2r+1)*200/600.
        (400, 300, [(2, 1, 4, 1), (399, 299, 126, 199), (201, 151, 66, 101)]),
        # 1000x500: a 666x500 picture at x = 167.
        (1000, 500, [(50, 250, 0, 100), (990, 10, 126, 4),
                     (167 + 333, 250, 64, 100)]),
    ]
    for width, height, points in cases:
        session.display.run("xdotool", "windowsize", window, str(width),
                            str(height))
        wait_for(lambda: session.geometry(window) == (width, height),
                 "the window at %dx%d" % (width, height))
        for x, y, yaw, pitch in points:
            session.point_at(window, x, y)
            session.expect_picture(
                window, width, height,
                letterboxed(session.shot_raster(yaw, pitch), width, height),
                "%dx%d, pointer at (%d, %d): yaw %d, pitch %d" %
                (width, height, x, y, yaw, pitch))
    session.click(2)  # the middle button ends it too
    session.check_ended(0, "a middle click")


def no_display(session):
    env = session.display.env()
    env.pop("DISPLAY")
    # As in a login session: without it the Wayland library complains on
    # stderr as SDL looks for a Wayland display.
    env["XDG_RUNTIME_DIR"] = session.workdir
    program = session.start(env)
    session.check_ended(1, "no display")
    lines = program.stderr().splitlines()
    if len(lines) != 1 or not lines[0].startswith(
            "zcube: cannot open a window: "):
        raise Failure("stderr is not one error line: %r" % program.stderr())
    if program.text():
        raise Failure("output before the error: %r" % program.text())


def stdin_not_a_terminal(session):
    """From a pipe a key is the next byte; the end of the input is Esc."""
    empty = subprocess.run([session.args.zcube], stdin=subprocess.DEVNULL,
                           capture_output=True, env=session.display.env(),
                           timeout=WAIT)
    if empty.returncode != 0 or not empty.stdout.endswith(
            PROMPT.replace(b"\r", b"")):
        raise Failure("empty input: status %d, output %r" %
                      (empty.returncode, empty.stdout))
    process = subprocess.Popen([session.args.zcube], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE,
                               env=session.display.env())
    try:
        process.stdin.write(b"x")
        process.stdin.close()
        process.stdin = None  # so that communicate() does not write
        window = session.window()
        session.point_at(window, 10, 10)
        session.click(1)
        stdout, stderr = process.communicate(timeout=WAIT)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    if process.returncode != 0:
        raise Failure("a piped key: status %d, stderr %r" %
                      (process.returncode, stderr))


def one_error_line(program, start):
    lines = program.stderr().splitlines()
    if len(lines) != 1 or not lines[0].startswith(start):
        raise Failure("stderr is not one %r line: %r" %
                      (start, program.stderr()))


def eight_bit_display(session):
    """A display of 256 colours cannot show the picture: the run ends at
    once with a message rather than showing a window of one colour."""
    program = session.start()
    program.wait_for_key_read(session.found_settings)
    program.type(b" ")
    session.check_ended(1, "an 8-bit display")
    one_error_line(program, "zcube: cannot show the picture on this display: ")


def server_dies(session):
    """The X server's end: the program's own line and status 1, not
    Xlib's, and the terminal as it was."""
    program, window = continue_at_prompt(session, b" ")
    session.display.process.kill()
    session.display.process.wait()
    returncode = program.wait()
    if shell_status(returncode) != 1:
        raise Failure("the server's end: status %d, not 1" %
                      shell_status(returncode))
    if program.settings() != session.found_settings:
        raise Failure("the server's end: the terminal settings changed")
    one_error_line(program, "zcube: the display reported an error: ")


def small_screen(session):
    """On a screen smaller than 960x720, with no window manager, the window
    takes the largest 4:3 size that fits, centred: all of it on the
    screen, the far corner still turning the cube to the last pixel."""
    program, window = continue_at_prompt(session, b" ")
    result = session.display.run("xdotool", "getwindowgeometry", window)
    text = result.stdout.decode()
    if "Position: 0,0 " not in text or "Geometry: 640x480" not in text:
        raise Failure("the window is not 640x480 at 0,0: %s" % text)
    session.point_at(window, 639, 479)
    session.expect_picture(window, 640, 480,
                           letterboxed(session.shot_raster(126, 199), 640, 480),
                           "the far corner")
    session.click(1)
    session.check_ended(0, "a click")


def desktop_scale(session):
    """A desktop scaled to 200 %, by GDK_SCALE or by the X resource
    Xft.dpi: the window opens at twice 960x720 and each source pixel is
    shown in twice the pixels."""
    cases = [("GDK_SCALE=2", {"GDK_SCALE": "2"}, None),
             ("Xft.dpi 192", {}, "Xft.dpi:\t192\n")]
    for what, extra, resources in cases:
        if resources:
            session.display.run("xprop", "-root", "-f", "RESOURCE_MANAGER",
                                "8s", "-set", "RESOURCE_MANAGER", resources)
        env = session.display.env()
        env.update(extra)
        program = session.start(env)
        program.wait_for_key_read(session.found_settings)
        program.type(b" ")
        window = session.window()
        if session.geometry(window) != (1920, 1440):
            raise Failure("%s: the window is %dx%d, not 1920x1440" %
                          ((what,) + session.geometry(window)))
        # Driver x = 2 * (x // 6), y = (2y + 1) * 200 // 2880.
        session.point_at(window, 98, 234)
        session.expect_picture(window, 1920, 1440, session.shot_at(6, 32, 32),
                               what)
        session.click(1)
        session.check_ended(0, what)
        program.close()
        session.program = None
        session.display.run("xprop", "-root", "-remove", "RESOURCE_MANAGER",
                            check=False)


def accelerated_drawing(session):
    """SDL_FRAMEBUFFER_ACCELERATION asks for SDL's accelerated drawing: the
    picture goes through an SDL renderer, OpenGL or SDL's own software one,
    exact as ever, and the run goes on until a click."""
    for value in ["1", "opengl", "software"]:
        what = "SDL_FRAMEBUFFER_ACCELERATION=" + value
        env = session.display.env()
        env["SDL_FRAMEBUFFER_ACCELERATION"] = value
        env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        if value != "software":
            # Mesa's drivers, unloaded before the leak check, keep memory
            # that the check cannot even name.
            env["ASAN_OPTIONS"] = "detect_leaks=0"
        program = session.start(env)
        program.wait_for_key_read(session.found_settings)
        program.type(b" ")
        window = session.window()
        for x, y, yaw, pitch in POINTS_AT_3X[:2]:
            session.point_at(window, x, y)
            session.expect_picture(window, 960, 720,
                                   session.shot_at_3x(yaw, pitch),
                                   "%s, yaw %d, pitch %d" %
                                   (what, yaw, pitch))
        session.display.run("xdotool", "windowsize", window, "400", "300")
        wait_for(lambda: session.geometry(window) == (400, 300),
                 what + ": the window at 400x300")
        session.point_at(window, 201, 151)
        session.expect_picture(window, 400, 300,
                               letterboxed(session.shot_raster(66, 101), 400,
                                           300), what + " at 400x300")
        session.click(1)
        session.check_ended(0, what)
        if program.stderr():
            raise Failure("%s: stderr: %s" % (what, program.stderr()))
        program.close()
        session.program = None


def drivers_without_window(session):
    """SDL's video drivers that show no window, chosen in the environment:
    a message and status 1 at once, not a run that nobody sees."""
    for driver in ["offscreen", "dummy", "evdev"]:
        env = session.display.env()
        env["SDL_VIDEODRIVER"] = driver
        program = session.start(env)
        session.check_ended(1, "SDL_VIDEODRIVER=" + driver)
        one_error_line(program, "zcube: cannot open a window: ")
        if program.text():
            raise Failure("output before the error: %r" % program.text())
        program.close()
        session.program = None


def alt_enter_without_window_manager(session):
    """With no window manager to take the request, Alt+Enter still makes
    the window fill the screen, the picture letterboxed in it, and a second
    one puts it back."""
    program, window = continue_at_prompt(session, b" ")
    session.point_at(window, 480, 360)  # the keys go to the window below
    # (size, pointer x, y, yaw, pitch): full screen, a 1280x960 picture at
    # y 32, the pointer in the bottom margin at column 639 (source column
    # 159, driver x 318); then back, at the far corner.
    for size, x, y, yaw, pitch in [((1280, 1024), 639, 1023, 62, 199),
                                   ((960, 720), 959, 719, 126, 199)]:
        session.display.run("xdotool", "key", "alt+Return")
        wait_for(lambda: session.geometry(window) == size,
                 "the window at %dx%d" % size)
        session.point_at(window, x, y)
        session.expect_picture(window, size[0], size[1],
                               letterboxed(session.shot_raster(yaw, pitch),
                                           *size),
                               "Alt+Enter to %dx%d" % size)
    session.click(1)
    session.check_ended(0, "a click")


# The window managers of the frame cases, as a desktop starts them.
WINDOW_MANAGERS = {
    "openbox": ["openbox"],
    # xfwm4 takes its settings from xfconfd, over a D-Bus session.
    "xfwm4": ["dbus-run-session", "--", "xfwm4", "--compositor=off",
              "--sm-client-disable"],
    "icewm": ["icewm"],
}


def start_window_manager(session, name):
    """`name` running on the session's display, once it names itself on
    the root window; stopped with the session."""
    log = open(os.path.join(session.workdir, name + ".log"), "wb")
    process = subprocess.Popen(WINDOW_MANAGERS[name],
                               env=session.display.env(),
                               stdin=subprocess.DEVNULL, stdout=log,
                               stderr=log, start_new_session=True)
    session.helpers.append(process)

    def named():
        result = session.display.run("xprop", "-root",
                                     "_NET_SUPPORTING_WM_CHECK", check=False)
        return b"window id" in result.stdout
    wait_for(named, name + " to start")


def cardinals(session, *args):
    """The numbers of an xprop property line."""
    result = session.display.run("xprop", *args)
    text = result.stdout.decode()
    if "=" not in text:
        return None
    return [int(n) for n in text.split("=", 1)[1].replace(",", " ").split()]


def first_window_size(area_width, area_height, frame):
    """960x720 where it fits in the work area with its frame, else the
    largest 4:3 size that does."""
    left, right, top, bottom = frame
    room_width, room_height = area_width - left - right, \
        area_height - top - bottom
    if room_width >= 960 and room_height >= 720:
        return 960, 720
    return tuple(fit_picture(room_width, room_height)[2:])


def framed(manager):
    """Under a window manager the window, its frame with it, opens inside
    the work area (the screen less the task bar) at the largest 4:3 size
    that fits there, and shows the picture whole."""
    def scenario(session):
        start_window_manager(session, manager)
        program, window = continue_at_prompt(session, b" ")

        def placed():
            frame = cardinals(session, "-id", window, "_NET_FRAME_EXTENTS")
            info = session.display.run("xwininfo", "-id", window).stdout
            values = {}
            for line in info.decode().splitlines():
                key, _, value = line.strip().partition(":")
                values[key] = value.strip()
            return frame and (frame, int(values["Absolute upper-left X"]),
                              int(values["Absolute upper-left Y"]),
                              int(values["Width"]), int(values["Height"]))
        frame, x, y, width, height = wait_for(placed, "the window's frame")
        screen = [int(n) for n in SCREENS[session.scenario].split("x")[:2]]
        area = (cardinals(session, "-root", "_NET_WORKAREA") or
                [0, 0] + screen)[:4]
        left, right, top, bottom = frame
        what = "%s: the window %dx%d at %d,%d, frame %s, work area %s" % (
            manager, width, height, x, y, frame, area)
        if (x - left < area[0] or y - top < area[1] or
                x + width + right > area[0] + area[2] or
                y + height + bottom > area[1] + area[3]):
            raise Failure(what + ": not all inside the work area")
        if (width, height) != first_window_size(area[2], area[3], frame):
            raise Failure(what + ": not the largest 4:3 size that fits")
        session.point_at(window, width - 1, height - 1)
        session.expect_picture(
            window, width, height,
            letterboxed(session.shot_raster(126, 199), width, height),
            what + ": the far corner")
        session.click(1)
        session.check_ended(0, "a click")
    return scenario


def wake_ups(pid):
    """How often the program's main thread has given up the processor to
    wait, from /proc."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    raise Failure("no voluntary_ctxt_switches")


# Far above the 4 a second of a wait of a quarter of a second, far below
# the refresh rate's 70 (140 wake-ups: the wait and the question for the
# pointer).
MOST_WAKE_UPS_MINIMIZED = 40
WAKE_UP_SECONDS = 2


def absolute_corner(session, window):
    """The window's top left on the screen."""
    info = session.display.run("xwininfo", "-id", window).stdout.decode()
    return [int(line.split(":")[1]) for line in info.splitlines()
            if "Absolute upper-left" in line]


def minimized_at_rest(session):
    """Minimized, the window is not seen and the program waits as long as
    at rest over the window, instead of looking at the pointer at every
    refresh; shown again, it shows the picture for the pointer's place."""
    start_window_manager(session, "openbox")
    program, window = continue_at_prompt(session, b" ")
    session.point_at(window, 301, 541)
    session.expect_picture(window, 960, 720, session.shot_at_3x(200, 150),
                           "before minimizing")
    corner = absolute_corner(session, window)
    session.display.run("xdotool", "mousemove", "1200", "1000")
    session.display.run("xdotool", "windowminimize", window)
    wait_for(lambda: b"_NET_WM_STATE_HIDDEN" in session.display.run(
        "xprop", "-id", window, "_NET_WM_STATE").stdout, "the window minimized")
    time.sleep(1)  # long enough to be at rest
    before = wake_ups(program.zcube_pid())
    time.sleep(WAKE_UP_SECONDS)
    count = wake_ups(program.zcube_pid()) - before
    if count > MOST_WAKE_UPS_MINIMIZED * WAKE_UP_SECONDS:
        raise Failure("minimized, the program woke %d times in %d s" %
                      (count, WAKE_UP_SECONDS))
    session.display.run("xdotool", "windowactivate", "--sync", window)
    # Back in its place after the window manager's animation: then the
    # pointer goes to the place on the screen.
    wait_for(lambda: absolute_corner(session, window) == corner,
             "the window back in its place")
    session.display.run("xdotool", "mousemove", str(corner[0] + 49),
                        str(corner[1] + 117))
    session.expect_picture(window, 960, 720, session.shot_at_3x(32, 32),
                           "shown again")
    session.click(1)
    session.check_ended(0, "a click")


# The screens of the scenarios that need another than the usual one.
SCREENS = {
    "eight_bit_display": "1280x1024x8",
    "small_screen": "640x480x24",
    "desktop_scale": "2560x1600x24",
    # Where the frames of these window managers pushed the picture off the
    # screen, or their task bar covered the title bar.
    "framed_by_xfwm4": "1366x768x24",
    "framed_by_openbox": "800x600x24",
    "framed_by_icewm": "1280x720x24",
}

SCENARIOS = {
    "turn_and_click": turn_and_click,
    "at_rest_over_and_beside": at_rest_over_and_beside,
    "esc_at_prompt": esc_at_prompt,
    "arrow_at_prompt": arrow_at_prompt,
    "close_button": close_button,
    "ctrl_c_at_prompt_then_sigint": ctrl_c_at_prompt_then_sigint,
    "sigterm_in_graphics": signal_in_graphics(signal.SIGTERM, 143),
    "sighup_in_graphics": signal_in_graphics(signal.SIGHUP, 129),
    "sigquit_in_graphics": signal_in_graphics(signal.SIGQUIT, 131),
    "sigquit_at_prompt": sigquit_at_prompt,
    "stop_and_continue_at_prompt": stop_and_continue_at_prompt,
    "closed_descriptors": closed_descriptors,
    "motion_flood": motion_flood,
    "window_destroyed": window_destroyed,
    "resized_window": resized_window,
    "sigterm_at_prompt": sigterm_at_prompt,
    "no_display": no_display,
    "stdin_not_a_terminal": stdin_not_a_terminal,
    "eight_bit_display": eight_bit_display,
    "server_dies": server_dies,
    "small_screen": small_screen,
    "desktop_scale": desktop_scale,
    "accelerated_drawing": accelerated_drawing,
    "drivers_without_window": drivers_without_window,
    "alt_enter_without_window_manager": alt_enter_without_window_manager,
    "framed_by_xfwm4": framed("xfwm4"),
    "framed_by_openbox": framed("openbox"),
    "framed_by_icewm": framed("icewm"),
    "minimized_at_rest": minimized_at_rest,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--zcube", required=True)
    parser.add_argument("--shot", required=True)
    parser.add_argument("--close", required=True,
                        help="the program that presses a window's close button")
    parser.add_argument("--flood", required=True,
                        help="the program that floods the pointer with motion")
    args = parser.parse_args()
    screen = SCREENS.get(args.scenario, "1280x1024x24")

    def make_session(workdir):
        session = Session(args, workdir, screen)
        session.scenario = args.scenario
        return session
    return run_scenario(SCENARIOS[args.scenario], args.scenario,
                        "zcube-window-", make_session)


def run_scenario(scenario, name, prefix, make_session):
    """Runs one scenario in a folder of its own, kept only when it fails;
    the status for the process."""
    workdir = tempfile.mkdtemp(prefix=prefix)
    session = None
    try:
        session = make_session(workdir)
        scenario(session)
    except (Failure, subprocess.SubprocessError) as failure:
        print("FAILED %s: %s (files in %s)" % (name, failure, workdir))
        if session and session.program:
            print("output: %r" % session.program.text())
            print("stderr: %s" % session.program.stderr())
        return 1
    finally:
        if session:
            session.close()
    shutil.rmtree(workdir)
    print("passed " + name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
