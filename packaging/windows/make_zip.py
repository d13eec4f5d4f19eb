#!/usr/bin/env python3
"""Makes the Windows release zip from files already built.

Usage: make_zip.py OUTPUT.zip FOLDER [--text] NAME=PATH...

Each NAME=PATH puts the file PATH into the zip as FOLDER/NAME; after
--text, the files that follow get Windows' line ends (CRLF). The zip is the
same bytes whenever its files are: entries in name order, every one dated
SOURCE_DATE_EPOCH (or 1980-01-01, the earliest a zip can hold, when it is
not set), with fixed permissions and no extra fields.
"""

import os
import sys
import time
import zipfile

EARLIEST_ZIP_TIME = 315532800  # 1980-01-01 00:00:00 UTC


def entry_time():
    value = os.environ.get("SOURCE_DATE_EPOCH")
    if value is None:
        return EARLIEST_ZIP_TIME
    if not value.isdigit():
        raise SystemExit("make_zip.py: SOURCE_DATE_EPOCH is not a whole "
                         "number of seconds: %r" % value)
    return max(int(value), EARLIEST_ZIP_TIME)


def crlf(data):
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    output, folder = sys.argv[1], sys.argv[2]
    entries = {}
    text = False
    for argument in sys.argv[3:]:
        if argument == "--text":
            text = True
            continue
        name, _, path = argument.partition("=")
        if not name or not path or name in entries:
            raise SystemExit("make_zip.py: bad or repeated entry %r" %
                             argument)
        with open(path, "rb") as source:
            data = source.read()
        entries[name] = crlf(data) if text else data
    date_time = time.gmtime(entry_time())[:6]
    partial = output + ".part"
    with zipfile.ZipFile(partial, "w") as archive:
        for name in sorted(entries):
            info = zipfile.ZipInfo(folder + "/" + name, date_time)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0  # MS-DOS attributes, as Windows writes
            info.external_attr = 0x20  # archive bit only: an ordinary file
            archive.writestr(info, entries[name], compresslevel=9)
    os.replace(partial, output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
