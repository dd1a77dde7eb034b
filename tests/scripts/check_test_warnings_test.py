#!/usr/bin/env python3
"""The check of GCC's warnings in the tests (scripts/check_test_warnings.py) on a build of two test
files: a file with a warning, which warnings as errors make fail, fails the check with GCC's words;
a clean one passes; a file the skipped build compiles is not checked; nothing is written beside
the files.

    check_test_warnings_test.py <source tree> <compiler>
"""
import json
import os
import subprocess
import sys
import tempfile

DANGLING = """int f(int a)
{
    if (a > 0)
        if (a > 1)
            return 1;
        else
            return 2;
    return 0;
}
"""
CLEAN = "int g(int a)\n{\n    return a + 1;\n}\n"


def main():
    source, compiler = sys.argv[1], sys.argv[2]
    script = os.path.join(source, "scripts", "check_test_warnings.py")
    failures = []
    with tempfile.TemporaryDirectory() as root:
        tests = os.path.join(root, "tests")
        build, other = os.path.join(root, "build"), os.path.join(root, "other")
        for folder in (tests, build, other):
            os.makedirs(folder)
        files = {"dangling.cpp": DANGLING, "clean.cpp": CLEAN}
        for name, text in files.items():
            with open(os.path.join(tests, name), "w", encoding="utf-8") as f:
                f.write(text)

        def database(folder, names):
            entries = [{"directory": folder, "file": os.path.join(tests, n),
                        "command": "%s -Wall -Werror -MD -MT %s.o -MF %s.o.d -o %s.o -c %s"
                                   % (compiler, n, n, n, os.path.join(tests, n))} for n in names]
            with open(os.path.join(folder, "compile_commands.json"), "w", encoding="utf-8") as f:
                json.dump(entries, f)

        def check(*skip):
            args = [sys.executable, script, "--build", build, "--source", root, "--jobs", "2"]
            for s in skip:
                args += ["--skip", s]
            return subprocess.run(args, capture_output=True, text=True)

        database(build, ["dangling.cpp", "clean.cpp"])
        database(other, [])
        run = check(other)
        if run.returncode != 1 or "dangling.cpp" not in run.stderr or "else" not in run.stderr:
            failures.append("a dangling else passed: %d\n%s%s" % (run.returncode, run.stdout, run.stderr))
        if "1 of 2 test files pass" not in run.stdout:
            failures.append("the count: " + run.stdout)
        # The skipped build compiles the file with the warning itself.
        database(other, ["dangling.cpp"])
        run = check(other)
        if run.returncode != 0 or "1 of 1 test files pass" not in run.stdout:
            failures.append("a file of the skipped build was checked: %d\n%s%s" % (run.returncode, run.stdout, run.stderr))
        written = sorted(os.listdir(build))
        if written != ["compile_commands.json"]:
            failures.append("written beside the build: %s" % written)
    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
