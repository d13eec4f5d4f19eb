#!/usr/bin/env python3
"""Runs a command with the tests' own Wine prefix, or makes that prefix.

Usage: wine_run.py --prefix DIR --init
       wine_run.py --prefix DIR -- COMMAND...

Wine writes only into the prefix: no menu entries or file associations in
the home folder, no Mono or Gecko installers. The Wine server that the
command starts is ended afterwards, with every Windows process it still
has, so that the next test meets a server of its own (a Wine server keeps
the display of the first program that showed a window).
"""

import os
import subprocess
import sys

WINE_ENVIRONMENT = {
    "WINEDEBUG": "-all",
    # No .NET or HTML engine to offer to install, no menu entries.
    "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
}


def wine_env(prefix):
    env = dict(os.environ)
    env.update(WINE_ENVIRONMENT)
    env["WINEPREFIX"] = prefix
    return env


def end_server(env):
    subprocess.run(["wineserver", "-k"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def init(prefix):
    env = wine_env(prefix)
    env.pop("DISPLAY", None)
    os.makedirs(prefix, exist_ok=True)
    log_path = os.path.join(os.path.dirname(prefix), "wineboot.log")
    # The services that wineboot starts keep its output open for as long
    # as the server runs: into a file, not a pipe that would never end.
    with open(log_path, "wb") as log:
        result = subprocess.run(["wineboot", "--init"], env=env,
                                stdin=subprocess.DEVNULL, stdout=log,
                                stderr=log, timeout=100)
    end_server(env)
    if result.returncode != 0:
        print("wineboot --init failed with status %d; see %s" %
              (result.returncode, log_path))
        return 1
    print("Wine prefix ready in " + prefix)
    return 0


def main():
    args = sys.argv[1:]
    if len(args) < 3 or args[0] != "--prefix":
        print(__doc__)
        return 2
    prefix = os.path.abspath(args[1])
    if args[2:] == ["--init"]:
        return init(prefix)
    if args[2] != "--":
        print(__doc__)
        return 2
    env = wine_env(prefix)
    try:
        return subprocess.run(args[3:], env=env).returncode
    finally:
        end_server(env)


if __name__ == "__main__":
    sys.exit(main())
