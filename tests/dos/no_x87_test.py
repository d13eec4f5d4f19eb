#!/usr/bin/env python3
"""ZCUBE.COM runs without a coprocessor: none of its objects' code holds an
x87 instruction.

Disassembles each object's code sections as real-mode code (objdump -d -m
i8086, which decodes the 386's instructions and size prefixes too) and
fails on every x87 instruction it finds: the escape opcodes D8h..DFh, whose
mnemonics all begin with "f" (fld, fsin, fistp, fnstcw...), and FWAIT. The
only other mnemonic beginning with "f" is the FS segment prefix, which
objdump may print on a line of its own.

Usage: no_x87_test.py OBJDUMP OBJECT...
"""

import re
import subprocess
import sys

# objdump's words that come before an instruction's mnemonic.
PREFIXES = {"addr32", "data32", "addr16", "data16", "rep", "repz", "repnz",
            "repe", "repne", "lock", "cs", "ds", "es", "fs", "gs", "ss"}
INSTRUCTION = re.compile(r"^\s*[0-9a-f]+:\t[0-9a-f ]+\t(.*)$")


def x87_instructions(objdump, path):
    """Each x87 instruction of the object, as objdump shows its line."""
    listing = subprocess.run([objdump, "-d", "-m", "i8086", path],
                             check=True, capture_output=True,
                             text=True).stdout
    found = []
    instructions = 0
    for line in listing.splitlines():
        match = INSTRUCTION.match(line)
        if not match:
            continue
        instructions += 1
        words = [w for w in re.split(r"[\s,]+", match[1]) if w]
        while words and words[0] in PREFIXES:
            words.pop(0)
        if words and (words[0].startswith("f") or words[0] == "wait"):
            found.append(line.strip())
    return instructions, found


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip())
    objdump, objects = sys.argv[1], sys.argv[2:]
    total, failed = 0, False
    for path in objects:
        instructions, found = x87_instructions(objdump, path)
        total += instructions
        for line in found:
            print(f"{path}: {line}")
            failed = True
    print(f"{len(objects)} objects, {total} instructions disassembled")
    if total == 0:
        sys.exit("no instructions found: is this objdump's output?")
    if failed:
        sys.exit("ZCUBE.COM's objects hold x87 instructions")
    print("no x87 instruction")


if __name__ == "__main__":
    main()
