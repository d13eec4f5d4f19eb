#!/usr/bin/env python3
"""The Windows release zip: exactly its files, each the one built, the texts
with Windows' line ends, every entry dated alike; and made again from the
same files elsewhere, with other file times, the same bytes.

Usage: zip_test.py ZIP FOLDER -- MAKE-ZIP-COMMAND... -- ENTRIES...
"""

import os
import shutil
import subprocess
import sys
import tempfile
import zipfile


def main():
    zip_path, folder = sys.argv[1], sys.argv[2]
    rest = sys.argv[4:]
    make_zip = rest[:rest.index("--")]
    entries = rest[rest.index("--") + 1:]
    failures = []

    expected = {}
    text = False
    for entry in entries:
        if entry == "--text":
            text = True
            continue
        name, _, path = entry.partition("=")
        with open(path, "rb") as source:
            expected[folder + "/" + name] = (source.read(), text)

    with zipfile.ZipFile(zip_path) as archive:
        infos = archive.infolist()
        names = [info.filename for info in infos]
        if names != sorted(expected):
            failures.append("entries %s, not %s" % (names, sorted(expected)))
        if len({info.date_time for info in infos}) != 1:
            failures.append("entries of different dates")
        for info in infos:
            data = archive.read(info)
            want, is_text = expected.get(info.filename, (None, False))
            if is_text:
                if b"\n" in data.replace(b"\r\n", b""):
                    failures.append(info.filename + " has a bare LF")
                data = data.replace(b"\r\n", b"\n")
                want = want.replace(b"\r\n", b"\n")
            if data != want:
                failures.append(info.filename + " is not the file built")
        if not any(n.endswith("/zcube.exe") for n in names):
            failures.append("no zcube.exe")

    # Made again from copies with other times: the same bytes.
    workdir = tempfile.mkdtemp(prefix="zcube-zip-")
    try:
        copied = []
        for index, entry in enumerate(entries):
            if entry == "--text":
                copied.append(entry)
                continue
            name, _, path = entry.partition("=")
            copy = os.path.join(workdir, "%d-%s" % (index,
                                                    os.path.basename(path)))
            shutil.copyfile(path, copy)
            os.utime(copy, (1_000_000_000 + index, 1_000_000_000 + index))
            copied.append(name + "=" + copy)
        again = os.path.join(workdir, "again.zip")
        subprocess.run(make_zip + [again, folder] + copied, check=True)
        with open(zip_path, "rb") as one, open(again, "rb") as other:
            if one.read() != other.read():
                failures.append("made again from the same files, the zip "
                                "is not the same bytes")
    finally:
        shutil.rmtree(workdir)

    for failure in failures:
        print("FAIL - " + failure)
    if failures:
        return 1
    print("ok - %s: %d entries as built, CRLF texts, the same bytes again" %
          (os.path.basename(zip_path), len(names)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
