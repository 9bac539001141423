#!/usr/bin/env python3
"""Runs clang's thread-safety analysis over the Win32 sources.

The native-clang build analyses the pure logic only; the Win32 layer (the
hook, the Hangul worker, the preflight, the host's child processes) is built
by mingw-w64's g++, which has no such analysis. This compiles every source of
a finished mingw build whose includes reach <windows.h> once more with
Debian's clang for the mingw target, syntax only, with -Wthread-safety
-Werror, against the same libstdc++ (win32 thread model) and the same defines
and include folders as the build.

Which sources: those whose recorded header dependencies (ninja -t deps, so
the build must have run) include windows.h, from the project's own folders,
less the pure unit tests in tests/ folders (they reach windows.h only through
GoogleTest's port header for mingw and are analysed by native-clang).

usage: check-win-locks.py [BUILD_DIR [SOURCE...]]   (default build/win64; with
SOURCE paths, only those of the Win32 sources)
Prints one line per source that fails, with clang's messages, and a summary;
exits 1 when any source fails.
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

CLANG = os.environ.get("LUMARO_CLANG", "clang++-16")
TARGETS = {"x86_64": "x86_64-w64-mingw32", "i686": "i686-w64-mingw32"}


def windows_sources(build_dir, root):
    """Source paths whose object's recorded dependencies include windows.h."""
    out = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], capture_output=True, text=True, check=True).stdout
    found = set()
    source = None
    for line in out.splitlines():
        if line and not line.startswith(" "):
            source = None  # an object line; its first dependency is the source
            continue
        path = os.path.normpath(os.path.join(build_dir, line.strip()))
        if not line.strip():
            continue
        if source is None:
            source = path
        elif os.path.basename(path).lower() == "windows.h" and source.startswith(root + os.sep):
            # The pure unit tests reach windows.h only through GoogleTest's
            # port header for mingw; natively they are analysed already.
            if "tests" not in os.path.relpath(source, root).split(os.sep):
                found.add(source)
    return found


def libstdcxx_dirs(compiler):
    """The C++ library folders the mingw compiler searches, in its order."""
    probe = subprocess.run([compiler, "-E", "-x", "c++", "-", "-v"], input="", capture_output=True, text=True)
    listing = re.search(r"#include <\.\.\.> search starts here:\n(.*?)End of search list", probe.stderr, re.S)
    if not listing:
        raise RuntimeError(f"{compiler} listed no include folders")
    return [d.strip() for d in listing.group(1).splitlines() if "/c++" in d]


def clang_command(entry, cxx_dirs, target):
    """The build's command reduced to what decides the parse: defines,
    include folders, forced includes and the language standard."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    kept = []
    i = 1
    while i < len(args):
        a = args[i]
        if a in ("-I", "-D", "-isystem", "-include", "-iquote"):
            kept += [a, args[i + 1]]
            i += 2
            continue
        if a.startswith(("-D", "-I", "-std=", "-isystem", "-iquote", "-U")):
            kept.append(a)
        i += 1
    command = [CLANG, f"--target={target}", "-nostdinc++"]
    for d in cxx_dirs:
        command += ["-isystem", d]
    return command + kept + ["-Wthread-safety", "-Werror", "-fsyntax-only", entry["file"]]


def main():
    build_dir = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/win64")
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(build_dir, "compile_commands.json")) as f:
        entries = json.load(f)
    wanted = windows_sources(build_dir, root)
    if len(sys.argv) > 2:
        wanted &= {os.path.abspath(p) for p in sys.argv[2:]}
    # A source built for several targets with different defines is parsed
    # once per distinct command.
    commands = {}
    cxx_dirs = None
    target = None
    for entry in entries:
        if os.path.normpath(entry["file"]) not in wanted:
            continue
        args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        if cxx_dirs is None:
            cxx_dirs = libstdcxx_dirs(args[0])
            arch = os.path.basename(args[0]).split("-")[0]
            target = TARGETS.get(arch)
            if target is None:
                print(f"check-win-locks: unknown target of {args[0]}")
                return 1
        command = clang_command(entry, cxx_dirs, target)
        commands[" ".join(command)] = (os.path.relpath(entry["file"], root), command)
    if not commands:
        print(f"check-win-locks: no Win32 source found in {build_dir} (has it been built?)")
        return 1

    def check(item):
        name, command = item
        run = subprocess.run(command, capture_output=True, text=True)
        return name, run.returncode, run.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for name, code, messages in pool.map(check, sorted(commands.values())):
            if code != 0:
                failed += 1
                print(f"FAILED {name}\n{messages}", flush=True)
    print(f"check-win-locks: {len(commands) - failed} of {len(commands)} Win32 sources pass -Wthread-safety")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
