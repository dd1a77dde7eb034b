#!/usr/bin/env python3
"""Refuses a test that waits against the hang guard (tests/support/hang_guard.h) when ctest would
end it before one wait that gives up, and the rest of the test after it, have had their time.

A wait that never ends must fail with its own message (the condition, the file and the line), and
the test's later functions must still run: so the guard must run out well before ctest's time-out
for the test. This check asks ctest of the build for every test (--show-only=json-v1), reads the
mark hang_guard.h leaves in every program built with it (the guard's value as compiled, whatever
helper header or library brought it in), and requires of every test whose command runs such a
program:

    time-out >= 4 * guard

(three guards for a wait of Qt Test's QTRY_ macros that gives up: once its bound has run out, it
waits twice the bound again only to say how long would have been enough; one more for the rest of
the test), where the time-out is the test's TIMEOUT, or else the smallest --timeout scripts/test.sh
gives ctest. A test whose program is not built here (a build that makes only some targets) is
passed over; a build in which no test's program carries the mark fails, so that the check cannot
pass by finding nothing.

    check_hang_guard.py --ctest CTEST --build BUILD_DIR --script scripts/test.sh
"""

import argparse
import json
import os
import re
import subprocess
import sys

# struct HangGuardMark of hang_guard.h: the tag with its terminating zero, then the guard in
# milliseconds as a 32-bit integer in the machine's byte order (little-endian on every target the
# project builds for).
MARK_TAG = b"tools hang guard ms\0"
MARK_TAG_SIZE = 20
MARGIN = 4


def default_timeout(script):
    with open(script, encoding="utf-8") as f:
        values = [int(v) for v in re.findall(r"--timeout[ =](\d+)", f.read())]
    if not values:
        sys.exit(f"{script}: no ctest --timeout found")
    return min(values)


def guard_of(path, cache):
    """The guard (ms) compiled into the program at path, None when it carries no mark."""
    if path not in cache:
        with open(path, "rb") as f:
            data = f.read()
        found = []
        at = data.find(MARK_TAG)
        while at >= 0:
            value = data[at + MARK_TAG_SIZE:at + MARK_TAG_SIZE + 4]
            if len(value) == 4:
                found.append(int.from_bytes(value, "little", signed=True))
            at = data.find(MARK_TAG, at + 1)
        cache[path] = max(found) if found else None
    return cache[path]


def is_program(path):
    if not os.path.isfile(path):
        return False
    with open(path, "rb") as f:
        return f.read(4) == b"\x7fELF"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--script", required=True)
    args = parser.parse_args()

    fallback = default_timeout(args.script)
    listing = subprocess.run([args.ctest, "--show-only=json-v1"], cwd=args.build, check=True,
                             capture_output=True, text=True)
    tests = json.loads(listing.stdout).get("tests", [])

    cache = {}
    users = 0
    faults = []
    for test in tests:
        guards = [guard_of(word, cache) for word in test.get("command", []) if is_program(word)]
        guards = [g for g in guards if g is not None]
        if not guards:
            continue
        users += 1
        guard_s = max(guards) / 1000
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        timeout = float(props.get("TIMEOUT", 0)) or fallback
        if timeout < MARGIN * guard_s:
            faults.append(f"{test['name']}: time-out {timeout:g} s, but it waits up to {guard_s:g} s "
                          f"against the hang guard; needs at least {MARGIN * guard_s:g} s")

    for fault in faults:
        print(fault)
    if users == 0:
        print(f"no test of {args.build} runs a program built with tests/support/hang_guard.h")
        return 1
    print(f"{users} tests wait against the hang guard; {len(faults)} of them with too short a time-out")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
