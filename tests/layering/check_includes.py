#!/usr/bin/env python3
"""Refuses an include of a library's header from a target that does not link that library.

Reads the build's code model (CMake's file API, codemodel v2) and, for every library, executable
and test in it:
  - computes the transitive closure of the libraries it links (target_link_libraries and its link
    line, through every library it reaches; a dependency that add_dependencies alone made is
    ordering, not linking), and takes as its own every library whose sources it compiles into
    itself (fuzz targets, benchmarks);
  - reads each #include "..." of its sources and of its own headers, resolves it as the compiler
    does (the including file's folder first, then the target's include folders), and finds the
    library that owns the header: the library whose sources list it, or else the one library whose
    folder holds it;
  - reports every include of a header whose library is neither the target itself nor linked by it:
        file:line: includes <header> of <library>, which <target> does not link

Headers in the exempt folders (the tests' support headers), generated headers (anything in the
build tree) and system headers are out of scope. A header that no library owns (a test's fixture
header) counts as part of the target that includes it: its own includes are checked for that
target.

The reply is read from <build>/.cmake/api/v1/reply, which CMake writes at every configure once
the query file exists (the project writes it while it configures, so a build folder has the reply
from its second configure on). A build folder configured only once has no reply yet: the model is
then configured afresh, with the same cache settings, in a scratch folder of its own.

Exit status: 0 no offending include, 1 offending includes (or a folder that holds the headers of
more than one library without saying whose a header is), 2 the model cannot be read.
"""

import argparse
import glob
import json
import os
import re
import subprocess
import sys

LIBRARY_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "MODULE_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY"}
CHECKED_TYPES = LIBRARY_TYPES | {"EXECUTABLE"}
HEADER_SUFFIXES = (".h", ".hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# Cache entries a fresh configure of the model takes over from the build folder.
CACHE_ENTRY = re.compile(r"^([A-Za-z_][^:=]*):(BOOL|STRING|PATH|FILEPATH|UNINITIALIZED)=(.*)$")


class ModelError(Exception):
    pass


def reply_index(build):
    indexes = sorted(glob.glob(os.path.join(build, ".cmake", "api", "v1", "reply", "index-*.json")))
    return indexes[-1] if indexes else None


def write_query(build):
    query = os.path.join(build, ".cmake", "api", "v1", "query")
    os.makedirs(query, exist_ok=True)
    open(os.path.join(query, "codemodel-v2"), "a").close()


def configure_scratch(source, build, scratch, cmake):
    """Configures the source tree in scratch with the build folder's cache settings."""
    cache = os.path.join(build, "CMakeCache.txt")
    if not os.path.isfile(cache):
        raise ModelError(f"{build} is not a configured build folder (no CMakeCache.txt)")
    args = [cmake, "-S", source, "-B", scratch]
    build_real = os.path.realpath(build)
    with open(cache, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("CMAKE_GENERATOR:INTERNAL="):
                args += ["-G", line.split("=", 1)[1]]
                continue
            m = CACHE_ENTRY.match(line)
            if m and build_real not in m.group(3) and build not in m.group(3):
                args.append(f"-D{m.group(1)}:{m.group(2)}={m.group(3)}")
    write_query(scratch)
    run = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        raise ModelError("configuring the code model in " + scratch + " failed:\n" + run.stdout)


def load_model(index_path):
    reply = os.path.dirname(index_path)
    with open(index_path, encoding="utf-8") as f:
        index = json.load(f)
    entry = index.get("reply", {}).get("codemodel-v2")
    if not entry or "jsonFile" not in entry:
        raise ModelError(f"{index_path} holds no codemodel-v2 reply")
    with open(os.path.join(reply, entry["jsonFile"]), encoding="utf-8") as f:
        codemodel = json.load(f)
    paths = codemodel["paths"]
    source_root = os.path.realpath(paths["source"])
    build_root = os.path.realpath(paths["build"])
    configurations = codemodel.get("configurations") or []
    if not configurations:
        raise ModelError("the code model holds no configuration")
    targets = {}
    for ref in configurations[0]["targets"]:
        with open(os.path.join(reply, ref["jsonFile"]), encoding="utf-8") as f:
            t = json.load(f)
        graph = t.get("backtraceGraph", {"nodes": [], "commands": []})

        def command(backtrace, graph=graph):
            if backtrace is None:
                return None
            node = graph["nodes"][backtrace]
            return graph["commands"][node["command"]] if "command" in node else None

        def absolute(path):
            return os.path.realpath(path if os.path.isabs(path) else os.path.join(source_root, path))

        sources = [absolute(s["path"]) for s in t.get("sources", []) if not s.get("isGenerated")]
        includes = []
        for group in t.get("compileGroups", []):
            for inc in group.get("includes", []):
                p = os.path.realpath(inc["path"])
                if p not in includes:
                    includes.append(p)
        linked = [os.path.normpath(os.path.join(build_root, f["fragment"]))
                  for f in t.get("link", {}).get("commandFragments", []) if f.get("role") == "libraries"]
        targets[t["id"]] = {
            "name": t["name"],
            "type": t["type"],
            "folder": absolute(t["paths"]["source"]),
            "sources": sources,
            "includes": includes,
            "deps": [(d["id"], command(d.get("backtrace"))) for d in t.get("dependencies", [])],
            "artifacts": [os.path.normpath(os.path.join(build_root, a["path"])) for a in t.get("artifacts", [])],
            "linked": linked,
        }
    return source_root, build_root, targets


def inside(path, folder):
    return path == folder or path.startswith(folder + os.sep)


class Checker:
    def __init__(self, source_root, build_roots, targets, exempt):
        self.source_root = source_root
        self.targets = targets
        # Build trees (generated headers) and the exempt folders are out of scope.
        self.excluded = [os.path.realpath(b) for b in build_roots]
        self.excluded += [os.path.realpath(os.path.join(source_root, e)) for e in exempt]
        self.listed = {}  # header -> ids of the libraries whose sources list it
        self.compiled = {}  # source file -> ids of the libraries that compile it
        self.claims = {}  # folder -> ids of the libraries with sources in it (below their CMakeLists)
        for tid, t in targets.items():
            if t["type"] not in LIBRARY_TYPES:
                continue
            for s in t["sources"]:
                if not self.in_scope(s):
                    continue
                if s.endswith(HEADER_SUFFIXES):
                    self.listed.setdefault(s, set()).add(tid)
                else:
                    self.compiled.setdefault(s, set()).add(tid)
                if inside(s, t["folder"]):
                    self.claims.setdefault(os.path.dirname(s), set()).add(tid)
        self.by_artifact = {a: tid for tid, t in targets.items() if t["type"] in LIBRARY_TYPES
                            for a in t["artifacts"]}
        self.closures = {}
        self.problems = set()
        self.includes_checked = 0

    def rel(self, path):
        return os.path.relpath(path, self.source_root)

    def in_scope(self, path):
        return inside(path, self.source_root) and not any(inside(path, e) for e in self.excluded)

    def owners(self, header):
        """The libraries owning a header; empty when none does, None when it cannot be told."""
        if header in self.listed:
            return self.listed[header]
        claimers = self.claims.get(os.path.dirname(header), set())
        if len(claimers) > 1:
            names = " and ".join(sorted(self.targets[c]["name"] for c in claimers))
            self.problems.add(f"{self.rel(header)}: its folder holds the libraries {names}, "
                              f"and none of them lists it")
            return None
        return claimers

    def link_edges(self, tid):
        """The libraries a target links directly or through its link line."""
        t = self.targets[tid]
        edges = {dep for dep, cmd in t["deps"]
                 if dep in self.targets and cmd != "add_dependencies"
                 and self.targets[dep]["type"] in LIBRARY_TYPES}
        # A program's or shared library's link line names every library it links, also one that a
        # dependency created by add_dependencies as well hides from the dependencies above.
        edges |= {self.by_artifact[a] for a in t["linked"] if a in self.by_artifact}
        return edges

    def closure(self, tid):
        if tid not in self.closures:
            seen = set()
            stack = [tid]
            while stack:
                for dep in self.link_edges(stack.pop()):
                    if dep not in seen:
                        seen.add(dep)
                        stack.append(dep)
            self.closures[tid] = seen
        return self.closures[tid]

    def resolve(self, name, including, include_dirs):
        for folder in [os.path.dirname(including)] + include_dirs:
            candidate = os.path.realpath(os.path.join(folder, name))
            if os.path.isfile(candidate):
                return candidate
        return None

    def own_files(self, tid):
        t = self.targets[tid]
        files = [s for s in t["sources"] if self.in_scope(s)]
        if t["type"] in LIBRARY_TYPES:
            # Headers in the library's own folders that its sources do not list.
            for folder, claimers in self.claims.items():
                if claimers == {tid}:
                    for h in sorted(os.listdir(folder)):
                        path = os.path.join(folder, h)
                        if h.endswith(HEADER_SUFFIXES) and path not in self.listed:
                            files.append(path)
        return files

    def check_target(self, tid):
        t = self.targets[tid]
        allowed = self.closure(tid) | {tid}
        # A target that compiles a library's sources into itself (a fuzz target, a benchmark) has
        # that library's code as its own.
        for s in t["sources"]:
            allowed |= self.compiled.get(s, set())
        include_dirs = t["includes"] or [self.source_root]
        todo = self.own_files(tid)
        seen = set(todo)
        while todo:
            path = todo.pop()
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    lines = f.readlines()
            except OSError:
                continue
            for number, line in enumerate(lines, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = self.resolve(m.group(1), path, include_dirs)
                if header is None or not self.in_scope(header):
                    continue
                self.includes_checked += 1
                owners = self.owners(header)
                if owners is None:
                    continue
                if not owners:
                    # Nobody's header: part of the target that includes it.
                    if header not in seen:
                        seen.add(header)
                        todo.append(header)
                    continue
                if owners & allowed:
                    continue
                library = " or ".join(sorted(self.targets[o]["name"] for o in owners))
                self.problems.add(f"{self.rel(path)}:{number}: includes {self.rel(header)} of {library}, "
                                  f"which {t['name']} does not link")

    def run(self):
        checked = [tid for tid, t in self.targets.items() if t["type"] in CHECKED_TYPES]
        if not checked:
            raise ModelError("the code model holds no library or program")
        for tid in sorted(checked, key=lambda i: self.targets[i]["name"]):
            self.check_target(tid)
        if self.includes_checked == 0:
            raise ModelError("no include of the project's own headers was found: nothing was checked")
        return len(checked)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--build", required=True, help="the configured build folder")
    parser.add_argument("--scratch", help="where to configure the model when the build has no reply yet")
    parser.add_argument("--cmake", default="cmake", help="the cmake program for that configure")
    parser.add_argument("--exempt", action="append", default=[],
                        help="a folder (relative to the source tree) whose headers are out of scope")
    args = parser.parse_args()

    try:
        index = reply_index(args.build)
        if index is None:
            scratch = args.scratch or os.path.join(args.build, "layering-codemodel")
            configure_scratch(os.path.realpath(args.source), args.build, scratch, args.cmake)
            index = reply_index(scratch)
            if index is None:
                raise ModelError(f"CMake wrote no code model in {scratch}")
        source_root, build_root, targets = load_model(index)
        if source_root != os.path.realpath(args.source):
            raise ModelError(f"the code model is of {source_root}, not of {args.source}")
        checker = Checker(source_root, [args.build, build_root], targets, args.exempt)
        count = checker.run()
    except (ModelError, OSError, ValueError, KeyError) as e:
        print(f"check_includes: {e}", file=sys.stderr)
        return 2

    for line in sorted(checker.problems):
        print(line)
    if checker.problems:
        print(f"{len(checker.problems)} problem(s): link the library whose header is included, or move the "
              f"need behind a seam; a folder holds the headers of one library")
        return 1
    print(f"{count} targets, {checker.includes_checked} includes of the project's headers: each from a linked library")
    return 0


if __name__ == "__main__":
    sys.exit(main())
