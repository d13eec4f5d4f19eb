#!/usr/bin/env python3
"""Frame rate of ZCUBE.COM in DOSBox at cycle counts of period PCs.

Runs the benchmark build ZCUBEB.COM, which turns the cube by itself, counts
the frames it shows over ten seconds of the PC's own timer and then ends,
and prints frames per second of emulated time for each cycle count.

Usage: measure_frame_rate.py ZCUBEB.COM [CYCLES...]
"""

import concurrent.futures
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dosbox_session import DosBoxSession  # noqa: E402

TIMER_HZ = 1193182 / 65536
MACHINES = {6000: "386DX-33", 25000: "486DX2-66", 50000: "Pentium 90"}


def measure(program, cycles):
    with tempfile.TemporaryDirectory() as folder:
        key = os.path.join(folder, "KEY.TXT")
        with open(key, "w") as f:
            f.write(" ")
        # The key for the prompt comes from a file and the count goes to
        # one, so the run needs no input at all.
        with DosBoxSession({"ZCUBEB.COM": program, "KEY.TXT": key},
                           ["ZCUBEB < KEY.TXT > RESULT.TXT"],
                           cycles=cycles) as session:
            session.wait_for_exit(timeout=120)
            text = session.file("RESULT.TXT").decode("ascii", "replace")
    found = re.search(r"(\d+) frames in (\d+) timer ticks", text)
    if not found:
        raise RuntimeError(f"no frame count at {cycles} cycles: {text!r}")
    frames, ticks = int(found[1]), int(found[2])
    return frames, ticks, frames * TIMER_HZ / ticks


def main():
    program = os.path.abspath(sys.argv[1])
    cycles = [int(c) for c in sys.argv[2:]] or sorted(MACHINES)
    # Each run keeps its own emulated time, so they can share the host.
    with concurrent.futures.ThreadPoolExecutor(len(cycles)) as pool:
        results = list(pool.map(lambda c: measure(program, c), cycles))
    print("| cycles (fixed) | like | frames | timer ticks | frames/s |")
    print("|---|---|---|---|---|")
    for count, (frames, ticks, rate) in zip(cycles, results):
        print(f"| {count} | {MACHINES.get(count, '')} | {frames} | {ticks} "
              f"| {rate:.1f} |")


if __name__ == "__main__":
    main()
