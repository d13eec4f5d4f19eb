#!/usr/bin/env python3
"""zcube.exe needs no DLL but Windows' own: its C and C++ libraries are
linked in, and every DLL it imports is one that every Windows has.

Usage: imports_test.py OBJDUMP ZCUBE.EXE
"""

import re
import subprocess
import sys

# Windows' own DLLs (msvcrt is the C library every Windows carries).
SYSTEM_DLLS = {"advapi32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
               "user32.dll", "winmm.dll"}


def main():
    objdump, exe = sys.argv[1:3]
    dump = subprocess.run([objdump, "-p", exe],
                          capture_output=True, text=True, check=True).stdout
    imported = {line.split(":", 1)[1].strip().lower()
                for line in dump.splitlines() if "DLL Name:" in line}
    print("imports: " + ", ".join(sorted(imported)))
    failed = False
    others = imported - SYSTEM_DLLS
    if others:
        print("FAIL - DLLs that are not Windows' own: " +
              ", ".join(sorted(others)))
        failed = True
    if "kernel32.dll" not in imported:
        print("FAIL - no imports found at all")
        failed = True
    # What PE offers of hardening: a relocatable image at a random high
    # address, data not executable; and no time stamp in the image.
    for flag in ("HIGH_ENTROPY_VA", "DYNAMIC_BASE", "NX_COMPAT"):
        if flag not in dump:
            print("FAIL - the image lacks " + flag)
            failed = True
    if not re.search(r"Time/Date\s+Thu Jan  1 00:00:00 1970", dump):
        print("FAIL - the image has a time stamp")
        failed = True
    if failed:
        return 1
    print("ok - only system DLLs, hardened, no time stamp")
    return 0


if __name__ == "__main__":
    sys.exit(main())
