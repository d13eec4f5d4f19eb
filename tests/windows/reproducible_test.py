#!/usr/bin/env python3
"""zcube.exe built twice, from copies of the source in different folders
into trees in different folders, with one SOURCE_DATE_EPOCH as the trees
are configured: the same bytes, and the build time and date in its credit
line are that moment's.

Usage: reproducible_test.py SOURCE TOOLCHAIN-FILE
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "install"))
from install_test import JOBS, copy_source  # noqa: E402

EPOCH = 1767225599  # 2025-12-31 23:59:59 UTC


def main():
    source, toolchain = sys.argv[1:3]
    programs = []
    with tempfile.TemporaryDirectory() as work:
        for where in ["one", "second/place"]:
            copy = os.path.join(work, where, "zcube")
            copy_source(source, copy)
            build = os.path.join(work, where, "build-%d" % len(programs))
            env = dict(os.environ, SOURCE_DATE_EPOCH=str(EPOCH))
            for command in (["cmake", "-S", copy, "-B", build,
                             "-DCMAKE_TOOLCHAIN_FILE=" + toolchain,
                             "-DCMAKE_BUILD_TYPE=Release",
                             "-DZCUBE_TESTS=OFF"],
                            ["cmake", "--build", build, "-j", JOBS]):
                result = subprocess.run(command, env=env, capture_output=True)
                if result.returncode != 0:
                    print("FAIL - %s: %s%s" % (
                        " ".join(command), result.stdout.decode()[-2000:],
                        result.stderr.decode()[-2000:]))
                    return 1
            with open(os.path.join(build, "platform/windows/zcube.exe"),
                      "rb") as exe:
                programs.append(exe.read())
    if programs[0] != programs[1]:
        print("FAIL - the two zcube.exe differ (%d and %d bytes)" %
              (len(programs[0]), len(programs[1])))
        return 1
    for stamp in [b"23:59:59", b"Dec 31 2025"]:
        if stamp not in programs[0]:
            print("FAIL - zcube.exe lacks %r" % stamp)
            return 1
    print("ok - zcube.exe is the same bytes from two trees, %d bytes" %
          len(programs[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
