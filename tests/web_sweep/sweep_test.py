#!/usr/bin/env python3
"""Every orientation's frame from the WebAssembly build, run in node,
against zcube-shot --sweep.

Usage: sweep_test.py NODE ZCUBE-SWEEP.JS ZCUBE-SHOT [--build NAME]

zcube-sweep.js draws all 65536 orientations with the code the web page
runs and prints zcube-shot's sweep lines, "YAW PITCH HASH" per frame and
"all HASH" last; the two outputs must agree line for line. The same
program built for another platform runs the same way under its runner
(zcube-sweep.exe under wine), NAME saying which build it is.
"""

import subprocess
import sys

LINES = 256 * 256 + 1


def run(command):
    return subprocess.Popen(command, stdout=subprocess.PIPE, text=True)


def main():
    node, sweep, zcube_shot = sys.argv[1:4]
    build = "WebAssembly build"
    if len(sys.argv) == 6 and sys.argv[4] == "--build":
        build = sys.argv[5]
    # Both at once: the node program draws on one core, zcube-shot on the
    # others.
    web = run([node, sweep])
    hosted = run([zcube_shot, "--sweep"])
    # splitlines() also takes Windows' line ends.
    found = web.communicate()[0].splitlines()
    expected = hosted.communicate()[0].splitlines()
    failed = False
    for name, process in (("node " + sweep, web), ("zcube-shot", hosted)):
        if process.returncode != 0:
            print(f"FAIL - {name} exited with status {process.returncode}")
            failed = True
    if failed:
        return 1

    print(f"{len(found)} lines from the {build}, {len(expected)} "
          f"from zcube-shot")
    for line, (want, got) in enumerate(zip(expected, found)):
        if want != got:
            where = ("the hash of all frames" if want.startswith("all ")
                     else "yaw {} pitch {}".format(*want.split()[:2]))
            print(f"first difference at line {line + 1}, {where}: "
                  f"zcube-shot {want!r}, {build} {got!r}")
            print(f"FAIL - the {build} draws every orientation as "
                  "zcube-shot does")
            return 1
    if len(found) != LINES or len(expected) != LINES:
        print(f"FAIL - both outputs have {LINES} lines")
        return 1
    print(f"ok - the {build} draws every orientation as zcube-shot does")
    return 0


if __name__ == "__main__":
    sys.exit(main())
