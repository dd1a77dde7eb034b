#!/usr/bin/env python3
"""Compiles the tests of a build that no other GCC build of the test command compiles, for GCC's
warnings alone (-fsyntax-only, no object, no program, nothing run), with the flags the build gives
them, warnings as errors included. The plain code's tests are built and run by clang's sanitizer
build only: without this a warning GCC gives in one of them (a dangling else, say) would pass.

    check_test_warnings.py --build <GCC build> [--skip <GCC build whose files are compiled there>]
                           [--source <source root>] [--jobs N]

Reads the builds' compile_commands.json. Exits 1, with GCC's words, when any file does not pass.
"""
import argparse
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# Arguments that name what a compile writes: none is written by a check of the syntax.
WRITES_WITH_VALUE = {"-o", "-MT", "-MF", "-MQ"}
WRITES = {"-c", "-MD", "-MMD"}


def command_of(entry):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    kept, skip = [], False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg in WRITES_WITH_VALUE:
            skip = True
            continue
        if arg in WRITES:
            continue
        kept.append(arg)
    return kept + ["-fsyntax-only"]


def load(build):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        return json.load(f)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--skip", action="append", default=[])
    parser.add_argument("--source", default=os.getcwd())
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    options = parser.parse_args()
    tests = os.path.join(os.path.realpath(options.source), "tests") + os.sep
    done = set()
    for build in options.skip:
        done.update(os.path.realpath(e["file"]) for e in load(build))
    entries, seen = [], set()
    for e in load(options.build):
        path = os.path.realpath(os.path.join(e["directory"], e["file"]))
        if not path.startswith(tests) or path in done or path in seen:
            continue
        seen.add(path)
        entries.append((path, e))
    if not entries:
        print("check_test_warnings: no test file to check in " + options.build, file=sys.stderr)
        return 1

    def check(item):
        path, entry = item
        run = subprocess.run(command_of(entry), cwd=entry["directory"], capture_output=True, text=True)
        return path, run.returncode, run.stdout + run.stderr

    failed = 0
    with ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        for path, code, said in pool.map(check, entries):
            if code != 0:
                failed += 1
                print(said, file=sys.stderr, end="")
                print("check_test_warnings: " + path + " does not pass", file=sys.stderr)
    print("check_test_warnings: %d of %d test files pass" % (len(entries) - failed, len(entries)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
