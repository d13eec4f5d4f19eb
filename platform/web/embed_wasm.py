#!/usr/bin/env python3
"""Rewrites zcube.js so that its WebAssembly is a string of one character
for each byte (Latin-1, as UTF-8) instead of base64.

gzip finds the module's repeats in its own bytes, not in base64's 6-bit
groups, which cross byte boundaries: the page goes about a fifth smaller
gzipped. The runtime keeps an empty data: address, so that it never looks
for a file; instantiate.js compiles the bytes of `zcube_wasm`.

Usage: embed_wasm.py ZCUBE_JS
"""
import base64
import re
import sys

PREFIX = "data:application/octet-stream;base64,"


def js_string(data):
    # Only what a string literal may not hold raw.
    escapes = {ord("\\"): "\\\\", ord('"'): '\\"', 10: "\\n", 13: "\\r"}
    return '"' + "".join(escapes.get(b, chr(b)) for b in data) + '"'


def main():
    path = sys.argv[1]
    with open(path, encoding="utf-8") as f:
        script = f.read()
    found = re.search('"' + re.escape(PREFIX) + '([A-Za-z0-9+/=]+)"', script)
    if not found:
        sys.exit("%s: no embedded WebAssembly" % path)
    data = base64.b64decode(found.group(1))
    script = ("var zcube_wasm=" + js_string(data) + ";\n" +
              script[:found.start()] + '"' + PREFIX + '"' +
              script[found.end():])
    with open(path, "w", encoding="utf-8") as f:
        f.write(script)


if __name__ == "__main__":
    main()
