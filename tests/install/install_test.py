#!/usr/bin/env python3
"""The installed tree and the Debian package, checked from the outside.

Usage: install_test.py SCENARIO --build DIR [options]; see main() and the
scenarios below. `tree` installs the build tree into ROOT (a DESTDIR, with
prefix /usr) under umask 077; the scenarios that read the installed files
read what it left there. The others install, package or build on their
own, in temporary folders.
"""

import argparse
import gzip
import os
import pty
import re
import select
import shutil
import stat
import subprocess
import sys
import tempfile
import termios

PREFIX = "/usr"

# Every file an installation holds, relative to DESTDIR, with its mode.
PROGRAMS = {
    "usr/games/zcube": 0o755,
    "usr/bin/zcube-shot": 0o755,
}
ICON_SIZES = [16, 32, 48, 64, 128, 256]
ICON = "usr/share/icons/hicolor/%dx%d/apps/zcube.png"
METAINFO = "usr/share/metainfo/org.example.zcube.metainfo.xml"
SCREENSHOT = "usr/share/zcube/screenshot.png"
DATA = {
    "usr/share/applications/zcube.desktop": 0o644,
    "usr/share/doc/zcube/README.gz": 0o644,
    "usr/share/doc/zcube/changelog.gz": 0o644,
    "usr/share/doc/zcube/copyright": 0o644,
    "usr/share/lintian/overrides/zcube": 0o644,
    "usr/share/man/man1/zcube-shot.1.gz": 0o644,
    "usr/share/man/man6/zcube.6.gz": 0o644,
    METAINFO: 0o644,
    SCREENSHOT: 0o644,
}
DATA.update({ICON % (size, size): 0o644 for size in ICON_SIZES})
# Only when ZCUBE.COM is built; whatever else DOS needs to run it goes
# into the same folder.
DOS_FILES = {
    "usr/share/zcube/ZCUBE.COM": 0o644,
    "usr/share/zcube/zcube.conf": 0o644,
}
WEB_FILES = ["zcube.html", "page.js", "page.css", "zcube.png", "zcube.js"]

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


def install(build, root, prefix=PREFIX, umask=None):
    shutil.rmtree(root, ignore_errors=True)
    environment = dict(os.environ, DESTDIR=root)
    result = run(["cmake", "--install", build, "--prefix", prefix],
                 env=environment, umask=-1 if umask is None else umask)
    expect(result.returncode == 0,
           "cmake --install failed: %s" % result.stderr.decode())


def png_size(data):
    """(width, height) of a PNG, which must be indexed."""
    expect(data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR" and
           data[25] == 3, "not an indexed PNG")
    return (int.from_bytes(data[16:20], "big"),
            int.from_bytes(data[20:24], "big"))


def check_users_readme(root, version):
    """The users' page: compressed with no name or time in it, plain text
    that names this installation's places and nothing of the source's."""
    data = read(os.path.join(root, "usr/share/doc/zcube/README.gz"))
    expect(data[:4] == b"\x1f\x8b\x08\x00" and data[4:8] == b"\0\0\0\0",
           "README.gz holds a name or a time: %r" % data[:10])
    text = gzip.decompress(data).decode()
    expect(text.startswith("zcube %s\n" % version),
           "README.gz does not begin with the version: %r" % text[:40])
    for place in ["/usr/games/zcube", "/usr/bin", "man zcube-shot",
                  "/usr/share/zcube/ZCUBE.COM",
                  "dosbox -conf /usr/share/zcube/zcube.conf",
                  "/usr/share/zcube/zcube.html", "/usr/share/man"]:
        expect(place in text, "README.gz does not name %s" % place)
    for stray in ["@", "HACKING.md", "bench/", "](", "build/", "ctest"]:
        expect(stray not in text, "README.gz holds %r" % stray)
    expect(len(text.splitlines()) < 80, "README.gz is not short")


def tree(args):
    # Under the tightest umask: every folder must still be 0755.
    install(args.build, args.root, umask=0o077)
    check_listing(listing(args.root), args, "installed tree (umask 077)")
    root = args.root
    check_users_readme(root, args.version)
    with gzip.open(os.path.join(root, "usr/share/doc/zcube/changelog.gz"),
                   "rb") as f:
        heading = f.readline().decode()
    expect(heading.startswith("zcube (%s) " % args.version),
           "the changelog's first entry is not for %s: %r" % (args.version,
                                                             heading))
    if args.dos_program:
        expect(read(os.path.join(root, "usr/share/zcube/ZCUBE.COM")) ==
               read(args.dos_program), "ZCUBE.COM differs from the built one")
    for program in PROGRAMS:
        expect(read(os.path.join(root, program))[:4] == b"\x7fELF",
               "%s is not an ELF program" % program)
    for size in ICON_SIZES:
        path = ICON % (size, size)
        expect(png_size(read(os.path.join(root, path))) == (size, size),
               "%s is not %dx%d" % (path, size, size))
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
    expect(keys.get("Terminal") == "false", "the entry asks for a terminal")
    expect(keys.get("Exec") == "zcube --window", "Exec is %r" %
           keys.get("Exec"))
    # Found on a user's PATH, where Debian puts games.
    expect(os.access(os.path.join(args.root, "usr/games/zcube"), os.X_OK),
           "Exec's zcube is not in /usr/games")
    # The icon theme's folders, as a menu looks the name up.
    for size in ICON_SIZES:
        icon = os.path.join(args.root, ICON % (size, size))
        icon = icon.replace("/zcube.png", "/%s.png" % keys.get("Icon", ""))
        expect(os.path.isfile(icon), "no %dx%d icon for Icon=%r" % (
            size, size, keys.get("Icon")))


def changelog_releases(text):
    """[(version, YYYY-MM-DD)] of a Debian changelog, newest first."""
    import email.utils
    releases = []
    version = None
    for line in text.splitlines():
        heading = re.match(r"zcube \(([^)]+)\) ", line)
        if heading:
            version = heading.group(1)
        elif line.startswith(" -- ") and version:
            when = email.utils.parsedate_to_datetime(line.split("  ", 1)[1])
            releases.append((version, when.strftime("%Y-%m-%d")))
            version = None
    return releases


def version_bump(args):
    """The version changed in project() alone: the tree configures, says
    that packaging/changelog has no entry for it, and the package's
    changelog and the software-centre entry begin with one made for it,
    dated by SOURCE_DATE_EPOCH, the earlier releases kept."""
    major, minor, patch = args.version.split(".")
    bumped = "%s.%s.%d" % (major, minor, int(patch) + 1)
    epoch = 1798761599  # Thu, 31 Dec 2026 23:59:59 UTC
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "source")
        copy_source(args.source, source)
        lists = os.path.join(source, "CMakeLists.txt")
        text = read(lists).decode()
        line = "project(zcube VERSION %s " % args.version
        expect(line in text, "CMakeLists.txt has no %r" % line)
        with open(lists, "w") as f:
            f.write(text.replace(line, "project(zcube VERSION %s " % bumped))
        build = os.path.join(work, "build")
        result = run(["cmake", "-S", source, "-B", build,
                      "-DZCUBE_TESTS=OFF", "-DZCUBE_PORT_TESTS=OFF"],
                     env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch)))
        expect(result.returncode == 0, "configure with version %s failed: %s"
               % (bumped, result.stderr.decode()[-2000:]))
        expect(b"has no entry for version " + bumped.encode() in
               b" ".join(result.stderr.split()),
               "configure did not say the changelog lacks %s: %s" % (
                   bumped, result.stderr.decode()))
        made = read(os.path.join(build, "packaging/changelog")).decode()
        original = read(os.path.join(source, "packaging/changelog")).decode()
        entry = made[:len(made) - len(original)]
        expect(made.endswith(original) and entry.startswith(
            "zcube (%s) unstable; urgency=medium\n" % bumped) and entry.endswith(
                "  Thu, 31 Dec 2026 23:59:59 +0000\n\n"),
               "the package's changelog begins %r" % made[:300])
        if shutil.which("dpkg-parsechangelog"):
            parsed = run(["dpkg-parsechangelog", "-l",
                          os.path.join(build, "packaging/changelog"),
                          "-S", "Version"])
            expect(parsed.stdout.decode().strip() == bumped,
                   "dpkg-parsechangelog: %s" % parsed.stderr.decode())
        import xml.etree.ElementTree as tree_of
        entry = tree_of.parse(os.path.join(
            build, "packaging/org.example.zcube.metainfo.xml")).getroot()
        releases = [(release.get("version"), release.get("date"))
                    for release in entry.findall("releases/release")]
        expect(releases == [(bumped, "2026-12-31")] +
               changelog_releases(original),
               "the software-centre entry's releases: %r" % releases)


def metainfo(args):
    """The software-centre entry: valid, the package's own description, the
    installed screenshot, every release of the changelog."""
    path = os.path.join(args.root, METAINFO)
    result = run([args.appstreamcli, "validate", "--no-net", "--pedantic",
                  path])
    expect(result.returncode == 0 and b"Validation was successful." in
           result.stdout and not re.search(rb"^[EWI]: ", result.stdout,
                                           re.M),
           "appstreamcli validate: %s%s" % (result.stdout.decode(),
                                            result.stderr.decode()))
    import xml.etree.ElementTree as tree_of
    entry = tree_of.parse(path).getroot()
    launchable = entry.find("launchable")
    expect(launchable is not None and launchable.text == "zcube.desktop" and
           os.path.isfile(os.path.join(
               args.root, "usr/share/applications", launchable.text)),
           "the entry does not launch the installed desktop entry")
    paragraphs = [p.text for p in entry.find("description").findall("p")]
    expect(any(p and "zcube shows a solid cube" in p for p in paragraphs),
           "the description is not the program's: %r" % paragraphs)
    # The screenshot: the installed one by name, a PNG of 960x720 (AppStream
    # asks for PNG or JPEG, 620 px wide at least), the frame zcube-shot draws.
    image = entry.find("screenshots/screenshot/image")
    expect(image.text.endswith("/" + os.path.basename(SCREENSHOT)),
           "the screenshot %s is not the installed %s" % (image.text,
                                                          SCREENSHOT))
    picture = read(os.path.join(args.root, SCREENSHOT))
    expect(png_size(picture) == (960, 720) and
           (image.get("width"), image.get("height")) == ("960", "720"),
           "the screenshot is %r, the entry says %r" % (
               png_size(picture), image.attrib))
    with tempfile.TemporaryDirectory() as work:
        drawn = os.path.join(work, "frame.png")
        run([args.shot, "40", "20", "--scale", "3", "--aspect", "-o", drawn])
        expect(read(drawn) == picture,
               "the screenshot is not zcube-shot's frame 40 20")
    releases = [(release.get("version"), release.get("date"))
                for release in entry.findall("releases/release")]
    with gzip.open(os.path.join(args.root, "usr/share/doc/zcube/changelog.gz"),
                   "rb") as f:
        changelog = f.read().decode()
    expect(releases and releases[0][0] == args.version and
           releases == changelog_releases(changelog),
           "the releases %r are not the changelog's %r" % (
               releases, changelog_releases(changelog)))


def hardening(args):
    """Debian's hardening-check on both installed programs. Control-flow
    protection is marked in a program only when every part linked into it
    has it: where the C library's own start files lack it (as on Debian 12)
    the check is left out of hardening-check, and the programs' own code
    must carry the marks instead (endbr64 where its functions start)."""
    start_file = run([args.cxx, "-print-file-name=Scrt1.o"]).stdout.decode(
        ).strip()
    notes = run(["readelf", "-n", start_file]).stdout.decode()
    marked_start = "x86 feature: IBT, SHSTK" in notes
    cf_protection = args.cf_protection and marked_start
    for program in PROGRAMS:
        path = os.path.join(args.root, program)
        command = [args.hardening_check]
        if not cf_protection:
            command.append("--nocfprotection")
        result = run(command + [path])
        report = result.stdout.decode() + result.stderr.decode()
        print(report)
        expect(result.returncode == 0, "hardening-check %s: %s" % (
            program, report))
        for check in ["Position Independent Executable: yes",
                      "Stack protected: yes",
                      "Fortify Source functions: yes",
                      "Read-only relocations: yes",
                      "Immediate binding: yes"]:
            expect(check in report, "hardening-check %s: not %r" % (
                program, check))
        if args.cf_protection and not marked_start:
            code = run(["objdump", "-d", "--no-show-raw-insn",
                        path]).stdout.decode().splitlines()
            start = code.index(next(line for line in code
                                    if line.endswith(" <main>:")))
            expect("endbr64" in code[start + 1],
                   "%s: main does not start with endbr64: %r" % (
                       program, code[start + 1]))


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
    usage = "usage: zcube [--window | --help | --version]\n"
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
        (["--window", "--window"], 2, "", "zcube: too many arguments\n" +
         usage),
        (["--window", "--version"], 2, "", "zcube: too many arguments\n" +
         usage),
        (["--Window"], 2, "", "zcube: unknown argument '--Window'\n" + usage),
        # Without a display --window fails as the plain program does.
        (["--window"], 1, "", None),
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
        if err is None:
            expect(result.stderr.decode().splitlines()[-1].startswith(
                "zcube: cannot open a window: "), "%s: errors %r" % (
                    what, result.stderr))
        else:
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


def build_package(args, work, umask=0o077, environment=None):
    """The package of the build tree, made in `work` under umask 077 (so
    that the folders' modes cannot come from the umask); its path."""
    architecture = run(["dpkg", "--print-architecture"]).stdout.decode().strip()
    expect(architecture, "dpkg --print-architecture gave nothing")
    result = run([args.cpack, "-G", "DEB", "--config",
                  os.path.join(args.build, "CPackConfig.cmake"),
                  "-B", work], cwd=args.build, umask=umask, env=environment)
    if not args.dos_program:
        # Never a smaller package under the same name.
        expect(result.returncode != 0 and
               b"the package needs ZCUBE.COM" in result.stderr,
               "cpack without ZCUBE.COM: status %d, %s" % (
                   result.returncode, result.stderr.decode()))
        return None
    expect(result.returncode == 0, "cpack failed: %s%s" % (
        result.stdout.decode(), result.stderr.decode()))
    name = "zcube_%s_%s.deb" % (args.version, architecture)
    deb = os.path.join(work, name)
    expect(os.path.isfile(deb), "cpack made no %s: %s" % (
        name, os.listdir(work)))
    return deb


def ar_members(data):
    """[(name, header fields, contents)] of an ar archive."""
    expect(data[:8] == b"!<arch>\n", "not an ar archive")
    members = []
    offset = 8
    while offset < len(data):
        header = data[offset:offset + 60].decode()
        expect(len(header) == 60 and header.endswith("`\n"),
               "a damaged ar header at %d" % offset)
        size = int(header[48:58])
        start = offset + 60
        members.append((header[:16].strip(), {
            "time": header[16:28].strip(), "owner": header[28:34].strip(),
            "group": header[34:40].strip(), "mode": header[40:48].strip()},
            data[start:start + size]))
        offset = start + size + size % 2
    return members


def package_umask(args):
    """The package is the same bytes whatever the umask cpack runs under:
    the outer archive's headers say 0644, root's, for every member."""
    environment = dict(os.environ, SOURCE_DATE_EPOCH="1767225599")
    packages = []
    with tempfile.TemporaryDirectory() as work:
        for umask in [0o022, 0o077, 0o002]:
            folder = os.path.join(work, "%03o" % umask)
            os.mkdir(folder)
            deb = build_package(args, folder, umask, environment)
            if deb is None:
                return
            packages.append((umask, read(deb)))
    for umask, data in packages:
        members = ar_members(data)
        expect([name for name, _, _ in members][:2] ==
               ["debian-binary", "control.tar.gz"] and len(members) == 3,
               "umask %03o: members %r" % (umask, [m[0] for m in members]))
        for name, fields, _ in members:
            expect(fields == {"time": "1767225599", "owner": "0",
                              "group": "0", "mode": "100644"},
                   "umask %03o: %s's header is %r" % (umask, name, fields))
        expect(data == packages[0][1], "the package made under umask %03o "
               "differs from the one made under %03o" % (umask,
                                                         packages[0][0]))


def dpkg_installed_size(listing):
    """Installed-Size by dpkg-gencontrol's rule, from `dpkg-deb -c`: every
    file and symbolic link in KiB, rounded up, 1 for every other entry and
    1 for the package's root folder (which cpack's data.tar leaves out)."""
    kib = 1
    for line in listing.splitlines():
        columns = line.split()
        if columns[5] in ("./", "."):
            continue
        if columns[0][0] in "-l":
            size = len(line.split(" -> ", 1)[1]) if columns[0][0] == "l" \
                else int(columns[2])
            kib += (size + 1023) // 1024
        else:
            kib += 1
    return kib


def lintian(args):
    """Debian's own checks of the package, as strict as they go."""
    with tempfile.TemporaryDirectory() as work:
        deb = build_package(args, work)
        if deb is None:
            return
        result = run([args.lintian, "-I", "-E", "--pedantic", deb])
        shown = result.stdout.decode() + result.stderr.decode()
        print(shown or "lintian: no tags")
        tags = [line for line in shown.splitlines()
                if re.match(r"[EW]: ", line)]
        expect(not tags and result.returncode == 0,
               "lintian: %s" % "\n".join(tags or [shown]))


def package(args):
    architecture = run(["dpkg", "--print-architecture"]).stdout.decode().strip()
    with tempfile.TemporaryDirectory() as work:
        deb = build_package(args, work)
        if deb is None:
            return
        name = os.path.basename(deb)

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
                           ("Section", "games"), ("Priority", "optional"),
                           ("Suggests", "dosbox")]:
            expect(field(key) == value, "%s is %r, not %r" % (
                key, field(key), value))
        expect("<" in field("Maintainer"), "Maintainer without an address")
        depends = [d.strip().split(" ")[0] for d in
                   field("Depends").split(",")]
        for library in ["libc6", "libstdc++6", "libsdl2-2.0-0", "libpng16-16",
                        "libgif7", "libx11-6", "libxi6"]:
            expect(library in depends, "Depends %r lacks %s" % (
                field("Depends"), library))
        contents = run([args.dpkg_deb, "-c", deb])
        expect(contents.returncode == 0, "dpkg-deb -c failed")
        expect(field("Installed-Size") ==
               str(dpkg_installed_size(contents.stdout.decode())),
               "Installed-Size %s, not %d by dpkg's rule" % (
                   field("Installed-Size"),
                   dpkg_installed_size(contents.stdout.decode())))
        description = field("Description").splitlines()
        expect(len(description) > 3 and
               all(line.startswith(" ") and len(line) < 80
                   for line in description[1:]),
               "Description: %r" % description)

        # The contents: the same files with the same modes as an install,
        # all owned by root.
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


class Xvfb:
    """An X server of the test's own."""

    def __init__(self, program):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            [program, "-displayfd", str(write_end), "-screen", "0",
             "1280x1024x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        expect(number.isdigit(), "Xvfb gave no display number")
        self.display = ":" + number

    def close(self):
        self.process.terminate()
        self.process.wait()


def window_option(args):
    """zcube --window on a terminal under Xvfb: the title still goes to
    standard output, the window opens with no key, the terminal is neither
    read nor changed, and a mouse button ends the run with status 0."""
    server = Xvfb(args.xvfb)
    leader, follower = pty.openpty()
    process = None
    try:
        environment = no_display_environment()
        environment["DISPLAY"] = server.display
        before = termios.tcgetattr(follower)
        # A key already typed: a prompt that read the terminal would take it.
        os.write(leader, b"x")
        process = subprocess.Popen([args.zcube, "--window"], stdin=follower,
                                   stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, env=environment,
                                   start_new_session=True)
        window = None
        for _ in range(100):
            found = run([args.xdotool, "search", "--onlyvisible", "--name",
                         "zcube"], env=environment)
            if found.returncode == 0 and found.stdout.strip():
                window = found.stdout.split()[0].decode()
                break
            if process.poll() is not None:
                raise Failure("zcube --window ended early: %s" %
                              process.stderr.read().decode())
            subprocess.run(["sleep", "0.1"])
        expect(window, "zcube --window opened no window")
        expect(termios.tcgetattr(follower) == before,
               "zcube --window changed the terminal settings")
        run([args.xdotool, "mousemove", "--window", window, "480", "360",
             "click", "1"], env=environment)
        out, err = process.communicate(timeout=30)
        expect(process.returncode == 0 and not err,
               "zcube --window after a click: status %d, errors %r" % (
                   process.returncode, err))
        lines = out.decode().splitlines()
        expect(len(lines) == 4 and lines[0].startswith("Gouraud Shaded") and
               lines[3] == "Press any key to continue...",
               "zcube --window printed %r" % out)
        expect(termios.tcgetattr(follower) == before,
               "zcube --window left the terminal changed")
        # The line ends there, so the terminal hands it over.
        os.write(leader, b"\n")
        ready, _, _ = select.select([follower], [], [], 10)
        waiting = os.read(follower, 16) if ready else b""
        expect(waiting == b"x\n",
               "zcube --window read the key waiting on the terminal: %r" %
               waiting)
    finally:
        if process and process.poll() is None:
            process.kill()
            process.wait()
        os.close(follower)
        os.close(leader)
        server.close()


def oddly_named(work):
    """A folder under `work` whose name DOSBox's batch file could misread."""
    return os.path.join(work, "zcube's %PATH% & (odd) ^ folder")


def dos_conf(args):
    """The installed zcube.conf mounts its own folder: DOSBox started with it
    from another folder runs ZCUBE; a name DOSBox cannot take is refused."""
    with tempfile.TemporaryDirectory() as work:
        prefix = oddly_named(work)
        result = run(["cmake", "--install", args.build, "--prefix", prefix])
        expect(result.returncode == 0,
               "cmake --install --prefix %r failed: %s" % (
                   prefix, result.stderr.decode()))
        conf = os.path.join(prefix, "share/zcube/zcube.conf")
        text = read(conf).decode()
        mounted = prefix.replace("%", "%%") + "/share/zcube"
        expect('\nmount c "%s" > nul\n' % mounted in text,
               "zcube.conf does not mount %r:\n%s" % (mounted, text))
        result = run([sys.executable, args.conf_test, "--installed", conf],
                     cwd=work, capture_output=False, stdout=subprocess.PIPE,
                     stderr=subprocess.STDOUT)
        print(result.stdout.decode())
        expect(result.returncode == 0, "the installed zcube.conf in DOSBox "
               "failed")

        refused = os.path.join(work, 'a "quoted" folder')
        result = run(["cmake", "--install", args.build, "--prefix", refused])
        expect(result.returncode != 0 and b"DOSBox cannot mount" in
               result.stderr, "an install into %r: status %d, %s" % (
                   refused, result.returncode, result.stderr.decode()))


# What a copy of the source leaves out: build trees, git, node's packages.
SOURCE_IGNORED = shutil.ignore_patterns("build*", ".git", "node_modules")
JOBS = "4"


def copy_source(source, destination):
    shutil.copytree(source, destination, ignore=SOURCE_IGNORED)


def owned_by(path, uid):
    """Everything below path that does not belong to uid."""
    strangers = []
    for top, directories, files in os.walk(path):
        for name in directories + files:
            full = os.path.join(top, name)
            if os.lstat(full).st_uid != uid:
                strangers.append(os.path.relpath(full, path))
    return strangers


def owner_sequence(args):
    """A tree built by its owner, installed by root as with `sudo cmake
    --install`, then packaged and installed into a home folder by its owner
    again. Run as root, the owner is the unprivileged user nobody; run as
    anyone else, the test is that user and the root step is left out."""
    as_root = os.geteuid() == 0
    owner = 65534 if as_root else os.geteuid()
    with tempfile.TemporaryDirectory() as work:
        os.chmod(work, 0o755)
        source = os.path.join(work, "source")
        copy_source(args.source, source)
        home = os.path.join(work, "home")
        os.mkdir(home)
        if as_root:
            # The owner's own source: a copy keeps the checkout's modes, and
            # a checkout in a private folder (mktemp -d) is root's alone.
            for top, directories, files in os.walk(source):
                for name in [top] + [os.path.join(top, entry)
                                     for entry in directories + files]:
                    os.lchown(name, owner, owner)
            os.chown(home, owner, owner)
        build = os.path.join(work, "build")
        os.mkdir(build)
        if as_root:
            os.chown(build, owner, owner)
        environment = dict(os.environ, HOME=home)
        environment.pop("DESTDIR", None)
        environment.pop("SOURCE_DATE_EPOCH", None)
        as_owner = {"user": owner, "group": owner, "extra_groups": []} \
            if as_root else {}

        def step(what, command, **options):
            result = run(command, cwd=build, env=options.pop("env",
                                                               environment),
                         **options)
            expect(result.returncode == 0, "%s: %s failed: %s%s" % (
                what, " ".join(command), result.stdout.decode()[-2000:],
                result.stderr.decode()[-2000:]))

        step("owner", ["cmake", "-S", source, "-B", build,
                       "-DCMAKE_BUILD_TYPE=Release", "-DZCUBE_TESTS=OFF"],
             **as_owner)
        step("owner", ["cmake", "--build", build, "-j", JOBS], **as_owner)
        if as_root:
            # As `sudo cmake --install build` would, but staged, so the
            # machine stays as it was.
            step("root", ["cmake", "--install", build],
                 env=dict(environment, DESTDIR=os.path.join(work, "staged")))
            strangers = owned_by(build, owner)
            expect(not strangers, "the install as root left files in the "
                   "tree its owner cannot overwrite: %s" % strangers[:10])
        step("owner", ["cpack", "-G", "DEB"], **as_owner)
        step("owner", ["cmake", "--install", build, "--prefix",
                       os.path.join(home, ".local")], **as_owner)
        expect(os.path.isfile(os.path.join(home, ".local/games/zcube")),
               "the install into ~/.local has no games/zcube")
        if as_root:
            # And root once more after the owner: still nothing of root's.
            step("root", ["cmake", "--install", build],
                 env=dict(environment, DESTDIR=os.path.join(work, "again")))
            strangers = owned_by(build, owner)
            expect(not strangers, "a second install as root left %s" %
                   strangers[:10])
            step("owner", ["cpack", "-G", "DEB"], **as_owner)


def reproducible(args):
    """ZCUBE.COM built twice, from sources and into trees in different
    folders, with one SOURCE_DATE_EPOCH as the trees are configured: the
    same bytes, and the build time and date in its credit line are that
    moment's. With --package, the whole trees are built and packaged, and
    the two packages must be the same bytes too."""
    epoch = 1767225599  # 2025-12-31 23:59:59 UTC
    programs = []
    packages = []
    with tempfile.TemporaryDirectory() as work:
        for where in ["one", "second/place"]:
            source = os.path.join(work, where, "zcube")
            copy_source(args.source, source)
            build = os.path.join(work, where, "build-%d" % len(programs))
            environment = dict(os.environ, SOURCE_DATE_EPOCH=str(epoch))
            for command in (["cmake", "-S", source, "-B", build,
                             "-DCMAKE_BUILD_TYPE=Release", "-DZCUBE_TESTS=OFF"],
                            ["cmake", "--build", build, "-j", JOBS] +
                            ([] if args.package else
                             ["--target", "zcube_dos"])):
                result = run(command, env=environment)
                expect(result.returncode == 0, "%s failed: %s%s" % (
                    " ".join(command), result.stdout.decode()[-2000:],
                    result.stderr.decode()[-2000:]))
            programs.append(read(os.path.join(build,
                                              "platform/dos/ZCUBE.COM")))
            if args.package:
                # cpack alone, without the variable: the tree keeps it.
                plain = dict(os.environ)
                plain.pop("SOURCE_DATE_EPOCH", None)
                result = run([args.cpack, "-G", "DEB"], cwd=build, env=plain)
                expect(result.returncode == 0, "cpack failed: %s" %
                       result.stderr.decode())
                made = [name for name in os.listdir(build)
                        if name.endswith(".deb")]
                expect(len(made) == 1, "cpack made %s" % made)
                packages.append(read(os.path.join(build, made[0])))
    expect(programs[0] == programs[1],
           "the two ZCUBE.COM differ (%d and %d bytes)" % (
               len(programs[0]), len(programs[1])))
    if args.package:
        expect(packages[0] == packages[1],
               "the two packages differ (%d and %d bytes)" % (
                   len(packages[0]), len(packages[1])))
    for stamp in [b"23:59:59", b"Dec 31 2025"]:
        expect(stamp in programs[0], "ZCUBE.COM lacks %r" % stamp)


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
    "metainfo": metainfo,
    "hardening": hardening,
    "lintian": lintian,
    "window_option": window_option,
    "dos_conf": dos_conf,
    "owner_sequence": owner_sequence,
    "reproducible": reproducible,
    "desktop_entry": desktop_entry,
    "man_pages": man_pages,
    "shot_frame": shot_frame,
    "command_line": command_line,
    "package": package,
    "package_umask": package_umask,
    "version_bump": version_bump,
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
    parser.add_argument("--lintian", default="lintian")
    parser.add_argument("--appstreamcli", default="appstreamcli")
    parser.add_argument("--xvfb", default="Xvfb")
    parser.add_argument("--hardening-check", default="hardening-check")
    parser.add_argument("--cxx", default="c++")
    parser.add_argument("--cf-protection", action="store_true",
                        help="hardening: the programs are built with "
                        "control-flow protection")
    parser.add_argument("--xdotool", default="xdotool")
    parser.add_argument("--conf-test")
    parser.add_argument("--package", action="store_true",
                        help="reproducible: build and compare the packages")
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
