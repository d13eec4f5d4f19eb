#!/usr/bin/env python3
"""The AVX2 rows of Windows' build never move a 32-byte register to or from
the stack with an instruction that needs 32-byte alignment: Windows keeps
the stack aligned to 16 bytes only, and GCC for mingw does not realign it
for such moves, so one of them would fault on about half the calls.

Usage: avx2_stack_test.py OBJDUMP OBJECT...
"""

import re
import subprocess
import sys


def main():
    objdump, objects = sys.argv[1], sys.argv[2:]
    found = []
    ymm_instructions = 0
    for path in objects:
        listing = subprocess.run([objdump, "-d", path], capture_output=True,
                                 text=True, check=True).stdout
        for line in listing.splitlines():
            if "%ymm" not in line:
                continue
            ymm_instructions += 1
            # Moves that fault on a misaligned address, with an address
            # from the stack or frame pointer.
            if (re.search(r"\bv(movaps|movapd|movdqa\w*|movnt\w+)\b", line)
                    and re.search(r"\(%r[sb]p[,)]", line)):
                found.append(line.strip())
    print("%d instructions with ymm registers" % ymm_instructions)
    if ymm_instructions == 0:
        print("FAIL - no AVX2 code found: the wrong objects?")
        return 1
    if found:
        print("FAIL - aligned 32-byte moves on the stack:")
        for line in found:
            print("  " + line)
        return 1
    print("ok - no aligned 32-byte move touches the stack")
    return 0


if __name__ == "__main__":
    sys.exit(main())
