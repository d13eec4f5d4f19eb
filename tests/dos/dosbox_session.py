"""DOSBox under an X server of its own, driven and watched from outside.

A session starts Xvfb on a free display (-displayfd), writes a dosbox.conf
that mounts a temporary folder as C: and runs the given commands, and then
offers what a user has: keys, the pointer and its buttons, plus DOSBox's own
screenshots (Ctrl+F5), which keep the colour indices. Everything waits on
what the window shows (title, size, a new capture), never on fixed sleeps.
"""

import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import zlib

DEFAULT_TIMEOUT = 30.0
POLL_SECONDS = 0.02


class SessionError(Exception):
    pass


def read_indexed_png(path):
    """(width, height, pixels) of an 8-bit palette PNG as DOSBox writes it."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SessionError(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour_type, _, _, interlace = header
    if (depth, colour_type, interlace) != (8, 3, 0):
        raise SessionError(f"{path}: not an 8-bit indexed PNG")
    raw = zlib.decompress(idat)
    pixels = bytearray()
    previous = bytearray(width)
    for row in range(height):
        start = row * (width + 1)
        kind, line = raw[start], bytearray(raw[start + 1 : start + 1 + width])
        for i in range(width):
            left = line[i - 1] if i else 0
            up = previous[i]
            up_left = previous[i - 1] if i else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                if pa <= pb and pa <= pc:
                    nearest = left
                else:
                    nearest = up if pb <= pc else up_left
                line[i] = (line[i] + nearest) & 255
        pixels += line
        previous = line
    return width, height, bytes(pixels)


class DosBoxSession:
    """One DOSBox run. `files` maps DOS file names to host paths to copy
    onto drive C:; `commands` are the [autoexec] lines after C: is
    mounted, made current and cleared. `cycles` is a fixed count, or "max"
    for as many as the host gives, and `core` DOSBox's CPU core."""

    def __init__(self, files, commands, cycles=100000, core="normal"):
        self.folder = tempfile.mkdtemp(prefix="zcube-dosbox-")
        self.drive = os.path.join(self.folder, "c")
        self.captures = os.path.join(self.folder, "captures")
        os.mkdir(self.drive)
        os.mkdir(self.captures)
        for name, path in files.items():
            shutil.copy(path, os.path.join(self.drive, name))
        self.xvfb = None
        self.dosbox = None
        self.window = None
        self.captures_taken = 0
        try:
            self._start_x()
            self._start_dosbox(commands, cycles, core)
        except BaseException:
            self.close()
            raise

    # Start and stop.

    def _start_x(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            # Without -noreset the server resets whenever its last client
            # leaves, and DOSBox connecting just then finds no display.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
             "1024x768x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            raise SessionError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number,
                        SDL_AUDIODRIVER="dummy")

    def _start_dosbox(self, commands, cycles, core):
        conf = os.path.join(self.folder, "dosbox.conf")
        speed = cycles if cycles == "max" else f"fixed {cycles}"
        with open(conf, "w") as f:
            f.write(f"""[dosbox]
captures={self.captures}
[sdl]
fullscreen=false
output=surface
autolock=false
[render]
aspect=false
scaler=none
frameskip=0
[cpu]
core={core}
cputype=auto
cycles={speed}
[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[dos]
umb=false
[autoexec]
@echo off
mount c "{self.drive}"
c:
cls
""")
            for line in commands:
                f.write(line + "\n")
            f.write("exit\n")
        self._run_dosbox(["-conf", conf])

    def _run_dosbox(self, arguments, folder=None):
        """Starts DOSBox with `arguments` in `folder` and finds its window."""
        self.log = open(os.path.join(self.folder, "dosbox.log"), "w")
        self.dosbox = subprocess.Popen(
            ["dosbox", *arguments], cwd=folder, env=self.env,
            stdout=self.log, stderr=subprocess.STDOUT,
            start_new_session=True)
        # A short run may be over before its window is ever seen; a session
        # that goes on to look at the window then fails there, by name.
        found = self.wait_until(lambda: self._find_window() or self.exited(),
                                "the DOSBox window", stop_on_exit=False)
        self.window = found if isinstance(found, str) else None

    def close(self):
        for process in (self.dosbox, self.xvfb):
            if process and process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if getattr(self, "log", None):
            self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # Looking at the window.

    def _x(self, *args):
        if None in args:  # no window to act on: DOSBox has already ended
            return None
        result = subprocess.run(args, env=self.env, capture_output=True,
                                text=True, timeout=10)
        return result.stdout if result.returncode == 0 else None

    def _find_window(self):
        found = self._x("xdotool", "search", "--name", "^DOSBox")
        return found.split()[0] if found else None

    def exited(self):
        return self.dosbox.poll() is not None

    def title(self):
        return self._x("xdotool", "getwindowname", self.window) or ""

    def program(self):
        """The program DOSBox names in its title."""
        title = self.title()
        return title.rsplit("Program:", 1)[-1].strip() if title else ""

    def size(self):
        info = self._x("xwininfo", "-id", self.window) or ""
        fields = dict(line.strip().split(":", 1) for line in info.splitlines()
                      if ":" in line)
        try:
            return int(fields["Width"]), int(fields["Height"])
        except (KeyError, ValueError):
            return None

    def wait_until(self, condition, what, timeout=DEFAULT_TIMEOUT,
                   stop_on_exit=True):
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if stop_on_exit and self.dosbox and self.exited():
                raise SessionError(f"DOSBox ended while waiting for {what}; "
                                   f"it said: {self._log_tail()!r}")
            if time.monotonic() > deadline:
                raise SessionError(f"timed out waiting for {what}; "
                                   f"DOSBox said: {self._log_tail()!r}")
            time.sleep(POLL_SECONDS)

    def _log_tail(self):
        try:
            self.log.flush()
            with open(self.log.name, errors="replace") as f:
                return f.read()[-600:]
        except (AttributeError, OSError):
            return ""

    def wait_for_program(self, name):
        self.wait_until(lambda: self.program() == name, f"{name} to run")

    def wait_for_size(self, size):
        self.wait_until(lambda: self.size() == size, f"a window of {size}")

    def wait_for_exit(self, timeout=DEFAULT_TIMEOUT):
        self.wait_until(self.exited, "DOSBox to end", timeout,
                        stop_on_exit=False)

    def has_file(self, name):
        return os.path.exists(os.path.join(self.drive, name))

    def file(self, name):
        """A file on drive C:, as bytes."""
        try:
            with open(os.path.join(self.drive, name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            raise SessionError(f"DOSBox left no {name}; "
                               f"it said: {self._log_tail()!r}") from None

    # Input.

    def key(self, *keys):
        self._x("xdotool", "windowfocus", "--sync", self.window)
        self._x("xdotool", "key", "--clearmodifiers", *keys)

    def move_pointer(self, column, row):
        self._x("xdotool", "mousemove", "--window", self.window, "--sync",
                str(column), str(row))

    def press_button(self, button=1):
        self._x("xdotool", "mousedown", str(button))

    def release_button(self, button=1):
        self._x("xdotool", "mouseup", str(button))

    # DOSBox's screenshot: the shown frame as colour indices.

    def capture(self):
        self.key("ctrl+F5")
        wanted = self.captures_taken
        def written():
            names = sorted(os.listdir(self.captures))
            if len(names) <= wanted:
                return None
            path = os.path.join(self.captures, names[wanted])
            # DOSBox writes the file in one go; a complete PNG ends in IEND.
            with open(path, "rb") as f:
                if not f.read().endswith(b"IEND\xaeB`\x82"):
                    return None
            return path
        path = self.wait_until(written, "a screenshot", 10)
        self.captures_taken += 1
        return read_indexed_png(path)
