#!/usr/bin/env python3
"""Measures how long zcube's window, at rest with the pointer still over
it, takes to show the picture again after a resize: on an Xvfb display of
its own, the window resized by xdotool between 960x720 and 1280x720, and
its pixels read back through Xlib (XGetImage) until they are the picture
zcube-shot gives, letterboxed. Prints each time (xdotool's own start
included) and the median.

Usage: bench/measure-redraw.py [BUILD_DIR] [ROUNDS] [--zcube PATH]
"""

import argparse
import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests",
                                "linux"))
from run_in_window import Display, letterboxed, raw_rgb  # noqa: E402


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int),
                ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("rounds", nargs="?", type=int, default=10)
    parser.add_argument("--zcube", help="another zcube to measure")
    args = parser.parse_args()
    zcube = args.zcube or os.path.join(args.build, "platform", "linux",
                                       "zcube")
    shot = os.path.join(args.build, "tools", "zcube-shot")
    workdir = tempfile.mkdtemp(prefix="zcube-redraw-")
    display = Display(workdir)
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XGetImage.restype = ctypes.POINTER(XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                               ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                               ctypes.c_ulong, ctypes.c_int]
    # A read of a size the window does not have yet fails: asked again.
    handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p,
                                    ctypes.c_void_p)
    ignore = handler_type(lambda display, error: 0)
    xlib.XSetErrorHandler(ignore)
    connection = xlib.XOpenDisplay(display.name.encode())
    key = open(os.path.join(workdir, "key"), "w+b")
    key.write(b"x")
    key.seek(0)
    program = subprocess.Popen([zcube], stdin=key, stdout=subprocess.DEVNULL,
                               env=display.env())
    try:
        window = display.run("xdotool", "search", "--sync", "--onlyvisible",
                             "--name", "^zcube$").stdout.split()[0].decode()
        # Wholly on the screen at either size, as XGetImage needs.
        display.run("xdotool", "windowmove", "--sync", window, "0", "0")
        # The pointer at the window's top left: the mouse driver's 0, 0 at
        # either size, so that the cube stays at rest through the resizes.
        display.run("xdotool", "mousemove", "--window", window, "0", "0")
        sizes = [(1280, 720), (960, 720)]
        path = os.path.join(workdir, "raster.png")
        subprocess.run([shot, "0", "0", "-o", path], check=True)
        raster = raw_rgb(path)
        expected = {size: letterboxed(raster, *size) for size in sizes}

        def pixels(width, height):
            image = xlib.XGetImage(connection, int(window, 0), 0, 0, width,
                                   height, 0xFFFFFFFF, 2)  # ZPixmap
            if not image:
                return None
            line = image.contents.bytes_per_line
            data = ctypes.string_at(image.contents.data, line * height)
            xlib.XFree(image.contents.data)
            xlib.XFree(image)
            rows = [data[r * line:r * line + width * 4] for r in
                    range(height)]
            bgrx = b"".join(rows)
            rgb = bytearray(width * height * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = bgrx[2::4], bgrx[1::4], \
                bgrx[0::4]
            return bytes(rgb)

        times = []
        for round_number in range(args.rounds):
            size = sizes[round_number % 2]
            time.sleep(1)  # at rest
            start = time.monotonic()
            display.run("xdotool", "windowsize", window, str(size[0]),
                        str(size[1]))
            while pixels(*size) != expected[size]:
                if time.monotonic() - start > 10:
                    raise SystemExit("no picture at %dx%d" % size)
            times.append((time.monotonic() - start) * 1000)
            print("resized to %dx%d at rest: the picture after %.0f ms" %
                  (size + (times[-1],)))
        print("median %.0f ms, %d resizes" % (statistics.median(times),
                                              len(times)))
    finally:
        program.kill()
        program.wait()
        display.close()
        key.close()
        shutil.rmtree(workdir)


if __name__ == "__main__":
    main()
