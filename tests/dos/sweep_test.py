#!/usr/bin/env python3
"""Every orientation's frame from ZCUBE.COM's code, hashed inside DOSBox,
against zcube-shot --sweep.

Usage: sweep_test.py SWEEP.COM ZCUBE-SHOT

SWEEP.COM draws all 65536 orientations with the program's own routines
(the hand-written span filler among them) and writes one "YAW PITCH HASH"
line per frame; zcube-shot --sweep writes the same lines from the emulated
PC. The run takes a few minutes of the host's time.
"""

import subprocess
import sys

from dosbox_session import DosBoxSession

FRAMES = 256 * 256
# As many cycles as the host can give with the dynamic core; the frames
# do not depend on the emulated speed.
CYCLES = 1000000


def main():
    sweep, zcube_shot = sys.argv[1:3]
    expected = subprocess.run([zcube_shot, "--sweep"], check=True,
                              capture_output=True, text=True).stdout
    expected = expected.splitlines()[:FRAMES]
    with DosBoxSession({"SWEEP.COM": sweep}, ["SWEEP > HASHES.TXT"],
                       cycles=CYCLES, core="dynamic") as session:
        session.wait_for_exit(timeout=1500)
        found = session.file("HASHES.TXT").decode("ascii").splitlines()
    wrong = [(want, got) for want, got in zip(expected, found) if want != got]
    print(f"{len(found)} frames hashed in DOSBox, {len(expected)} by "
          f"zcube-shot, {len(wrong)} differ")
    for want, got in wrong[:10]:
        print(f"  zcube-shot {want!r}, DOSBox {got!r}")
    if len(found) != FRAMES or len(expected) != FRAMES or wrong:
        print("FAIL - the frames of every orientation are the same in DOSBox "
              "and in zcube-shot")
        return 1
    print("ok - the frames of every orientation are the same in DOSBox and in "
          "zcube-shot")
    return 0


if __name__ == "__main__":
    sys.exit(main())
