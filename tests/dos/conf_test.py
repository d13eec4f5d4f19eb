#!/usr/bin/env python3
"""The shipped DOSBox settings, zcube.conf, as a user starts them.

Usage: conf_test.py ZCUBE.COM zcube.conf
       conf_test.py --installed zcube.conf

ZCUBE.COM and zcube.conf are copied into a folder whose name has spaces,
quotes and shell characters, and DOSBox is started there as the README says,
`dosbox -conf zcube.conf` (a second file only points DOSBox's screenshots at
the test's folder). With --installed, zcube.conf is the one an install wrote
beside ZCUBE.COM, and DOSBox is started with it, by its full name, from such
a folder that holds neither. The window must be 960x720 and show DOSBox's own capture
of the frame: each pixel three columns wide in the palette's colours and the
200 rows stretched, in order, to 720. A mouse button then ends ZCUBE, and
DOSBox must close by itself.
"""

import os
import shutil
import subprocess
import sys

from dos_test import check, run_scenarios, steady_frame
from dosbox_session import DosBoxSession

FOLDER = "zcube's \"DOS\" folder; $(echo x) & more"
WINDOW = (960, 720)


class ShippedSession(DosBoxSession):
    def __init__(self, program, conf):
        self.shipped = (program, conf)
        super().__init__({}, [])

    def _start_dosbox(self, *_):
        here = os.path.join(self.folder, FOLDER)
        os.mkdir(here)
        program, conf = self.shipped
        if program:
            shutil.copy(program, os.path.join(here, "ZCUBE.COM"))
            shutil.copy(conf, os.path.join(here, "zcube.conf"))
            conf = "zcube.conf"
        captures = os.path.join(self.folder, "captures.conf")
        with open(captures, "w") as f:
            f.write(f"[dosbox]\ncaptures={self.captures}\n")
        self._run_dosbox(["-conf", conf, "-conf", captures], here)

    def window_pixels(self):
        """The window as the X server shows it: rows of RGB triples."""
        data = subprocess.run(
            ["import", "-window", self.window, "-depth", "8", "rgb:-"],
            env=self.env, capture_output=True, check=True).stdout
        width = WINDOW[0] * 3
        return [data[i : i + width] for i in range(0, len(data), width)]


def dac_colour(index):
    """Palette entry `index` as DOSBox turns the DAC's 6-bit levels to 8."""
    def level(value):
        return (value << 2) | (value >> 4)
    return bytes((0, level(index >> 2), level(index >> 1)))


def rows_not_shown(window_rows, frame):
    """The frame rows that the window does not show, if every window row
    shows a frame row three columns to a pixel, in order; else None."""
    frame_rows = [b"".join(dac_colour(frame[y * 320 + x]) * 3
                           for x in range(320)) for y in range(200)]
    row = 0
    for line in window_rows:
        while row < 200 and frame_rows[row] != line:
            row += 1
        if row == 200:
            return None
    # Identical rows stand for one another, so a row counts as shown when
    # its content is.
    return [y for y in range(200) if frame_rows[y] not in window_rows]


def shown_as_intended(program, conf):
    with ShippedSession(program, conf) as session:
        session.wait_for_program("ZCUBE")
        session.key("space")
        session.wait_for_size(WINDOW)
        frame = steady_frame(session)
        window = session.window_pixels()
        check("the window is 960x720, the 4:3 of a VGA monitor",
              session.size() == WINDOW and len(window) == WINDOW[1])
        missing = rows_not_shown(window, frame)
        check("the window shows the frame: columns three times over, every "
              "one of the 200 rows stretched in order to 720",
              missing == [], "a window row matches no frame row in order"
              if missing is None else f"frame rows not shown: {missing[:10]}")
        check("the frame is the one DOSBox captured before and after",
              steady_frame(session) == frame)
        session.move_pointer(480, 360)
        session.press_button()
        try:
            session.wait_for_exit()
        finally:
            session.release_button()
        check("a mouse button ends ZCUBE and DOSBox closes by itself",
              session.exited())


def main():
    program, conf = sys.argv[1:3]
    if program == "--installed":
        program, conf = None, os.path.abspath(conf)
    return run_scenarios([shown_as_intended], program, conf)


if __name__ == "__main__":
    sys.exit(main())
