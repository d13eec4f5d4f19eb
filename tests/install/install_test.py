#!/usr/bin/env python3
"""The installed tree and the Debian package, checked from the outside.

Usage: install_test.py SCENARIO --build DIR [options]; see main() and the
scenarios below. `tree` installs the build tree into ROOT (a DESTDIR, with
prefix /usr); the scenarios after it read what it left there.
"""

import argparse
import gzip
import os
import pty
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import termios

PREFIX = "/usr"

# Every file an installation holds, relative to DESTDIR, with its mode.
PROGRAMS = {
    "usr/bin/zcube": 0o755,
    "usr/bin/zcube-shot": 0o755,
}
DATA = {
    "usr/share/applications/zcube.desktop": 0o644,
    "usr/share/doc/zcube/LICENSE": 0o644,
    "usr/share/doc/zcube/README.md": 0o644,
    "usr/share/doc/zcube/copyright": 0o644,
    "usr/share/man/man1/zcube-shot.1.gz": 0o644,
    "usr/share/man/man6/zcube.6.gz": 0o644,
    "usr/share/pixmaps/zcube.png": 0o644,
}
# Only when ZCUBE.COM is built; whatever else DOS needs to run it goes
# into the same folder.
DOS_FILES = {
    "usr/share/zcube/ZCUBE.COM": 0o644,
    "usr/share/zcube/zcube.conf": 0o644,
}
WEB_FILES = ["zcube.html", "page.js", "page.css", "zcube.js"]

# Frames the installed zcube-shot draws again: (arguments, output).
FRAMES = [
    (["0", "0", "--raw"], "stdout"),
    (["40", "20", "--raw", "--first"], "stdout"),
    (["201", "77", "--raw"], "stdout"),
    (["40", "20", "--scale", "2", "--aspect", "-o"], "file"),
]


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


def run(command, **options):
    options.setdefault("capture_output", True)
    return subprocess.run(command, check=False, **options)


def expected_files(args):
    files = dict(PROGRAMS)
    files.update(DATA)
    if args.dos_program:
        files.update(DOS_FILES)
    return files


def expected_directories(files):
    directories = set()
    for path in files:
        parent = os.path.dirname(path)
        while parent:
            directories.add(parent)
            parent = os.path.dirname(parent)
    return directories


def listing(root):
    """{path: (is a directory, mode)} of everything below root."""
    found = {}
    for top, directories, files in os.walk(root):
        for name in directories + files:
            path = os.path.join(top, name)
            status = os.lstat(path)
            found[os.path.relpath(path, root)] = (
                stat.S_ISDIR(status.st_mode), stat.S_IMODE(status.st_mode))
    return found


def check_listing(found, args, where):
    files = expected_files(args)
    wanted = {path: (False, mode) for path, mode in files.items()}
    wanted.update({path: (True, 0o755)
                   for path in expected_directories(files)})
    for path in sorted(set(found) | set(wanted)):
        expect(path in found, "%s: %s is missing" % (where, path))
        expect(path in wanted, "%s: %s is not expected" % (where, path))
        expect(found[path] == wanted[path],
               "%s: %s is %s %o, expected %s %o" % (
                   where, path, "a folder" if found[path][0] else "a file",
                   found[path][1], "a folder" if wanted[path][0] else "a file",
                   wanted[path][1]))


def read(path):
    with open(path, "rb") as f:
        return f.read()


def licence_body(text):
    """The licence text after its title and copyright line."""
    lines = text.strip().splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith(
        "Copyright")) + 1
    return [line for line in lines[start:] if line.strip() not in ("", ".")]


def install(build, root, prefix=PREFIX):
    shutil.rmtree(root, ignore_errors=True)
    environment = dict(os.environ, DESTDIR=root)
    result = run(["cmake", "--install", build, "--prefix", prefix],
                 env=environment)
    expect(result.returncode == 0,
           "cmake --install failed: %s" % result.stderr.decode())


def tree(args):
    install(args.build, args.root)
    check_listing(listing(args.root), args, "installed tree")
    root = args.root
    for name in ["README.md", "LICENSE"]:
        expect(read(os.path.join(root, "usr/share/doc/zcube", name)) ==
               read(os.path.join(args.source, name)),
               "%s differs from the source tree's" % name)
    if args.dos_program:
        expect(read(os.path.join(root, "usr/share/zcube/ZCUBE.COM")) ==
               read(args.dos_program), "ZCUBE.COM differs from the built one")
    for program in PROGRAMS:
        expect(read(os.path.join(root, program))[:4] == b"\x7fELF",
               "%s is not an ELF program" % program)
    # An indexed PNG: the signature, then IHDR with colour type 3.
    icon = read(os.path.join(root, "usr/share/pixmaps/zcube.png"))
    expect(icon[:8] == b"\x89PNG\r\n\x1a\n" and icon[12:16] == b"IHDR" and
           icon[25] == 3, "the icon is not an indexed PNG")
    # Debian's copyright file carries the licence of LICENSE.
    copyright_text = read(
        os.path.join(root, "usr/share/doc/zcube/copyright")).decode()
    expect(copyright_text.startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/"
        "copyright-format/1.0/\n"), "copyright: not in Debian's format")
    expect("\nCopyright: 2026 the zcube authors\nLicense: Expat\n" in
           copyright_text, "copyright: holder or licence missing")
    licence = read(os.path.join(args.source, "LICENSE")).decode()
    stanza = copyright_text.split("License: Expat\n", 1)[1]
    expect([line[1:] for line in stanza.splitlines()
            if line != " ."] == licence_body(licence),
           "copyright: the licence text differs from LICENSE")


def desktop_entry(args):
    entry = os.path.join(args.root, "usr/share/applications/zcube.desktop")
    result = run([args.desktop_file_validate, entry])
    expect(result.returncode == 0 and not result.stdout and not result.stderr,
           "desktop-file-validate: %s%s" % (result.stdout.decode(),
                                            result.stderr.decode()))
    keys = {}
    for line in read(entry).decode().splitlines():
        if "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            keys[key] = value
    expect(keys.get("Terminal") == "true", "the entry does not ask for a "
           "terminal, where zcube prompts for its key")
    expect(keys.get("Exec") == "zcube", "Exec is %r" % keys.get("Exec"))
    icon = os.path.join(args.root, "usr/share/pixmaps", keys.get("Icon", "") +
                        ".png")
    expect(os.path.isfile(icon), "no icon for Icon=%r" % keys.get("Icon"))


def man_page_text(path):
    with gzip.open(path, "rb") as f:
        return f.read().decode()


def help_options(program):
    """The options a program's --help names, such as --scale or -o."""
    result = run([program, "--help"])
    expect(result.returncode == 0, "%s --help failed" % program)
    options = set()
    for word in result.stdout.decode().replace(",", " ").replace(
            "[", " ").replace("]", " ").replace("(", " ").replace(
                ")", " ").replace("|", " ").split():
        if word.startswith("-") and len(word) > 1 and word[1:2] != " ":
            options.add(word)
    return options


def man_pages(args):
    pages = [("usr/share/man/man6/zcube.6.gz", args.zcube),
             ("usr/share/man/man1/zcube-shot.1.gz", args.shot)]
    with tempfile.TemporaryDirectory() as work:
        for page, program in pages:
            text = man_page_text(os.path.join(args.root, page))
            name = os.path.basename(page)[:-3]
            source = os.path.join(work, name)
            with open(source, "w") as f:
                f.write(text)
            for command in ([args.mandoc, "-T", "lint", source],
                            [args.groff, "-ww", "-z", "-man", source]):
                result = run(command)
                expect(result.returncode == 0 and not result.stdout and
                       not result.stderr, "%s: %s%s" % (
                           " ".join(command[:-1]), result.stdout.decode(),
                           result.stderr.decode()))
            first = text.splitlines()[0]
            expect('"zcube %s"' % args.version in first,
                   "%s: .TH does not give version %s: %s" % (
                       name, args.version, first))
            expect("/usr/share/zcube" in text or name != "zcube.6",
                   "%s does not name the installed data folder" % name)
            # Every option the program's --help lists has an entry of its
            # own: it is in the tag of a .TP paragraph.
            lines = text.splitlines()
            tags = " ".join(lines[i + 1] for i, line in enumerate(lines[:-1])
                            if line == ".TP")
            for option in sorted(help_options(program)):
                escaped = re.escape(option.replace("-", "\\-"))
                expect(re.search(r"(?<![-\w])" + escaped + r"(?![\w\\])",
                                 tags),
                       "%s has no entry for %s" % (name, option))


def check_frames(shot, built_shot, version, where):
    with tempfile.TemporaryDirectory() as work:
        for arguments, output in FRAMES:
            pictures = []
            for index, program in enumerate([shot, built_shot]):
                command = [program] + arguments
                if output == "file":
                    command.append(os.path.join(work, "%d.png" % index))
                result = run(command)
                expect(result.returncode == 0, "%s %s: %s" % (
                    where, " ".join(command), result.stderr.decode()))
                pictures.append(result.stdout if output == "stdout" else
                                read(command[-1]))
            expect(len(pictures[0]) > 0 and pictures[0] == pictures[1],
                   "%s zcube-shot %s: not the built one's frame" % (
                       where, " ".join(arguments)))
    result = run([shot, "--version"])
    expect(result.stdout.decode() == "zcube-shot %s\n" % version,
           "%s zcube-shot --version: %r" % (where, result.stdout))


def shot_frame(args):
    check_frames(os.path.join(args.root, "usr/bin/zcube-shot"), args.shot,
                 args.version, "installed")


def no_display_environment():
    environment = dict(os.environ)
    for name in ["DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"]:
        environment.pop(name, None)
    return environment


def command_line(args):
    """zcube's own options, with no display and no terminal at all."""
    usage = "usage: zcube [--help | --version]\n"
    cases = [
        (["--help"], 0, usage, ""),
        (["--version"], 0, "zcube %s\n" % args.version, ""),
        (["--bogus"], 2, "", "zcube: unknown argument '--bogus'\n" + usage),
        (["-h"], 2, "", "zcube: unknown argument '-h'\n" + usage),
        ([""], 2, "", "zcube: unknown argument ''\n" + usage),
        (["--"], 2, "", "zcube: unknown argument '--'\n" + usage),
        (["--help", "--version"], 2, "", "zcube: too many arguments\n" +
         usage),
        (["--version", "x"], 2, "", "zcube: too many arguments\n" + usage),
    ]
    for arguments, status, out, err in cases:
        result = run([args.zcube] + arguments, stdin=subprocess.DEVNULL,
                     env=no_display_environment(), start_new_session=True,
                     timeout=30)
        what = "zcube %s" % " ".join(repr(a) for a in arguments)
        expect(result.returncode == status, "%s: status %d, not %d" % (
            what, result.returncode, status))
        if arguments == ["--help"]:
            text = result.stdout.decode()
            expect(text.startswith(out) and len(text.splitlines()) <= 24 and
                   max(len(line) for line in text.splitlines()) < 80,
                   "%s: not a one-screen usage: %r" % (what, text))
            for option in ["--help", "--version", "Alt+Enter", "Esc"]:
                expect(option in text, "%s does not mention %s" % (what,
                                                                    option))
        else:
            expect(result.stdout.decode() == out, "%s: output %r" % (
                what, result.stdout))
        expect(result.stderr.decode() == err, "%s: errors %r" % (
            what, result.stderr))

    # Output that cannot be written is an error, not a success.
    with open("/dev/full", "wb") as full:
        result = run([args.zcube, "--version"], stdout=full,
                     stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                     capture_output=False, env=no_display_environment())
    expect(result.returncode == 1 and
           result.stderr.decode().startswith("zcube: cannot write: "),
           "--version to a full disk: status %d, errors %r" % (
               result.returncode, result.stderr))

    # On a terminal the answer comes before the terminal is touched: its
    # settings stay as they were.
    leader, follower = pty.openpty()
    try:
        before = termios.tcgetattr(follower)
        result = run([args.zcube, "--version"], stdin=follower,
                     stdout=follower, stderr=follower, capture_output=False,
                     env=no_display_environment(), timeout=30)
        after = termios.tcgetattr(follower)
        shown = os.read(leader, 4096).decode()
    finally:
        os.close(follower)
        os.close(leader)
    expect(result.returncode == 0 and shown == "zcube %s\r\n" % args.version,
           "zcube --version on a terminal: status %d, shown %r" % (
               result.returncode, shown))
    expect(before == after, "zcube --version changed the terminal settings")


def package(args):
    architecture = run(["dpkg", "--print-architecture"]).stdout.decode().strip()
    expect(architecture, "dpkg --print-architecture gave nothing")
    with tempfile.TemporaryDirectory() as work:
        result = run([args.cpack, "-G", "DEB", "--config",
                      os.path.join(args.build, "CPackConfig.cmake"),
                      "-B", work], cwd=args.build)
        expect(result.returncode == 0, "cpack failed: %s%s" % (
            result.stdout.decode(), result.stderr.decode()))
        name = "zcube_%s_%s.deb" % (args.version, architecture)
        deb = os.path.join(work, name)
        expect(os.path.isfile(deb), "cpack made no %s: %s" % (
            name, os.listdir(work)))

        # The control fields, as dpkg-deb -I shows them after the sizes.
        info = run([args.dpkg_deb, "-I", deb])
        expect(info.returncode == 0, "dpkg-deb -I: %s" % info.stderr.decode())
        fields = {}
        key = None
        for line in info.stdout.decode().splitlines():
            if line.startswith("  ") and key:
                fields[key] += "\n" + line[1:]
            elif ":" in line and not line.startswith("  "):
                key, value = line[1:].split(":", 1)
                fields[key] = value.strip()

        def field(name):
            return fields.get(name, "")

        for key, value in [("Package", "zcube"), ("Version", args.version),
                           ("Architecture", architecture),
                           ("Section", "games"), ("Priority", "optional")]:
            expect(field(key) == value, "%s is %r, not %r" % (
                key, field(key), value))
        expect("<" in field("Maintainer"), "Maintainer without an address")
        depends = [d.strip().split(" ")[0] for d in
                   field("Depends").split(",")]
        for library in ["libc6", "libstdc++6", "libsdl2-2.0-0", "libpng16-16",
                        "libgif7", "libx11-6", "libxi6"]:
            expect(library in depends, "Depends %r lacks %s" % (
                field("Depends"), library))
        expect(field("Installed-Size").isdigit(), "no Installed-Size")
        description = field("Description").splitlines()
        expect(len(description) > 3 and
               all(line.startswith(" ") and len(line) < 80
                   for line in description[1:]),
               "Description: %r" % description)

        # The contents: the same files with the same modes as an install,
        # all owned by root.
        contents = run([args.dpkg_deb, "-c", deb])
        expect(contents.returncode == 0, "dpkg-deb -c failed")
        found = {}
        for line in contents.stdout.decode().splitlines():
            columns = line.split()
            mode, owner, path = columns[0], columns[1], columns[5]
            expect(owner == "root/root", "%s is owned by %s" % (path, owner))
            path = path[2:].rstrip("/")
            if not path:
                continue
            bits = 0
            for i, letter in enumerate(mode[1:]):
                if letter != "-":
                    bits |= 1 << (8 - i)
            found[path] = (mode[0] == "d", bits)
        check_listing(found, args, "package")

        # What the package unpacks draws the built program's frames.
        unpacked = os.path.join(work, "unpacked")
        result = run([args.dpkg_deb, "-x", deb, unpacked])
        expect(result.returncode == 0, "dpkg-deb -x failed")
        check_frames(os.path.join(unpacked, "usr/bin/zcube-shot"), args.shot,
                     args.version, "packaged")
        print("%s: %d bytes, Installed-Size %s KiB\nDepends: %s" % (
            name, os.path.getsize(deb), field("Installed-Size"),
            field("Depends")))


def web_page(args):
    """The page's own tree (built for WebAssembly) installs its files."""
    with tempfile.TemporaryDirectory() as root:
        install(args.web_tree, root)
        found = listing(root)
        wanted = {"usr/share/zcube/" + name for name in WEB_FILES}
        files = {path for path, (folder, _) in found.items() if not folder}
        expect(files == wanted, "installed %s, expected %s" % (
            sorted(files), sorted(wanted)))
        for name in WEB_FILES:
            path = os.path.join(root, "usr/share/zcube", name)
            expect(stat.S_IMODE(os.stat(path).st_mode) == 0o644,
                   "%s is not mode 644" % name)
            expect(read(path) == read(os.path.join(args.web_tree, "page",
                                                   name)),
                   "%s differs from the built page's" % name)


SCENARIOS = {
    "tree": tree,
    "desktop_entry": desktop_entry,
    "man_pages": man_pages,
    "shot_frame": shot_frame,
    "command_line": command_line,
    "package": package,
    "web_page": web_page,
}

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--build", required=True)
    parser.add_argument("--source")
    parser.add_argument("--root", help="the DESTDIR of `tree`")
    parser.add_argument("--version", required=True)
    parser.add_argument("--zcube")
    parser.add_argument("--shot")
    parser.add_argument("--dos-program", default="")
    parser.add_argument("--web-tree")
    parser.add_argument("--cpack", default="cpack")
    parser.add_argument("--dpkg-deb", default="dpkg-deb")
    parser.add_argument("--desktop-file-validate",
                        default="desktop-file-validate")
    parser.add_argument("--mandoc", default="mandoc")
    parser.add_argument("--groff", default="groff")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    try:
        SCENARIOS[args.scenario](args)
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
