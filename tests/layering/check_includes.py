#!/usr/bin/env python3
"""Refuses an include of a library's header from a target that does not link that library, and a
link from a library to one above it in the layers' order.

Reads the build's code model (CMake's file API, codemodel v2), the links each target names
(<build>/layering_links.json, which layering_links.cmake writes at every configure) and the
layers' order (layers.txt beside this file, or --layers), and, for every library, executable and
test in the build:
  - finds the libraries whose headers it may include: itself, each library it links, and what
    those pass on to their users (their PUBLIC and INTERFACE links, and so on down), but not what
    a library links PRIVATE (a static library's private link reaches its users' link line, not
    their includes; a shared library's private parts are its own); a dependency that
    add_dependencies alone made is ordering, not linking. Every library whose sources it compiles
    into itself (fuzz targets, benchmarks) counts as its own;
  - reads each #include "..." and #include <...> of its sources and of its own headers, resolves
    it as the compiler does ("..." in the including file's folder first, then both in the
    target's include folders), and finds the library that owns the header: the library whose
    sources list it (a header that the sources of two libraries list belongs to both), or else the
    one library whose folder holds it;
  - reports every include of a header whose library it may not include:
        file:line: includes <header> of <library>, which <target> does not link
    and every include whose name is neither "..." nor <...> (a macro), which the check cannot
    follow:
        file:line: includes <name>, which names no header: write the header's path
    and every include of a Qt module's header through the module's folder (<QtWidgets/QWidget>)
    from a target that does not link that module: Qt puts every module's folder under one root
    that the users of any module have as an include folder, so such an include compiles wherever
    some Qt module is linked; a target that links the module (or a library passing it on) has the
    module's own folder as an include folder as well;
  - reports every link of a library to a library at or above its own place in the layers' order:
        file:line: <target> links <library>, which is above <target> in the layers' order
    every library of the project's own that has no place in the order, and every link of a
    library that the order leaves to others:
        file:line: <target> links <library>, which only <library> may link
    A link to a library with no place counts as a link to what that one links, and so on.
  - counts a file of another library among a target's own sources as a link to that library:
        file:line: <target> compiles <file> of <library>, which is above <target> in the layers' order
        file:line: <target> lists <header> of <library>, which only <library> may link
    A file is another library's when that library's sources list it too, or when it lies outside
    the target's folder in a folder where that library has sources.

A link names a target as the target_link_libraries call wrote it: an ALIAS target stands for the
target it names (layering_links.cmake records each alias a link uses).

A link is read as the target's link properties hold it: a generator expression that marks a
private link ($<LINK_ONLY:...>) or a link of the build tree ($<BUILD_INTERFACE:...>,
$<BUILD_LOCAL_INTERFACE:...>) links what it wraps, one of an installed package
($<INSTALL_INTERFACE:...>) links nothing in the build, and any other (a condition, a library's
objects) counts as a link to every target it names.

The layers' order lists the libraries bottom-up, one a line; a library links only libraries on
the lines above its own. A line "above <folder>" names a folder (the tests) whose targets stand
above every layer: they may link any library, and no other target may link them. A line
"only <library>... links <library>" leaves the last library to those named before "links": no
other library or program links it (the targets above every layer may). Programs need no line:
they stand above every library. A library the build does not make (a build of the plain code
only) is passed over; a library that a CMake file of the project makes is the project's own
(one that Qt's CMake functions make for a library, its resources, is not).

Headers in the exempt folders (the tests' support headers), generated headers (anything in the
build tree) and system headers are out of scope. A header that no library owns (a test's fixture
header) counts as part of the target that includes it: its own includes are checked for that
target.

The reply is read from <build>/.cmake/api/v1/reply, which CMake writes at every configure once
the query file exists (the project writes it while it configures, so a build folder has the reply
from its second configure on). A build folder configured only once has no reply yet: the model is
then configured afresh, with the same cache settings, in a scratch folder of its own.

Exit status: 0 no offending include or link, 1 offending includes or links (or a folder that
holds the headers of more than one library without saying whose a header is, or a library with no
place in the order), 2 the model, the links or the layers' order cannot be read.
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
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
# Any include: one whose name INCLUDE does not read is one the check cannot follow.
ANY_INCLUDE = re.compile(r'^\s*#\s*include\b\s*(.*?)\s*$')
LINKS_FILE = "layering_links.json"
DEFAULT_LAYERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "layers.txt")
# The names a generator expression may hold: targets (Qt6::Core) among its other words.
GENEX_NAME = re.compile(r"[A-Za-z0-9_.+-]+(?:::[A-Za-z0-9_.+-]+)*")
# An include of a Qt module's header through the module's folder.
QT_MODULE_HEADER = re.compile(r"^(Qt[A-Za-z0-9]+)/")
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
        graph = t.get("backtraceGraph", {"nodes": [], "commands": [], "files": []})

        def site(backtrace, graph=graph):
            """The command and the file:line of a backtrace."""
            if backtrace is None:
                return None, None
            node = graph["nodes"][backtrace]
            command = graph["commands"][node["command"]] if "command" in node else None
            where = graph["files"][node["file"]] + (f":{node['line']}" if "line" in node else "")
            return command, where

        def absolute(path):
            return os.path.realpath(path if os.path.isabs(path) else os.path.join(source_root, path))

        sources = []
        source_sites = {}  # where the target names each source
        for s in t.get("sources", []):
            if s.get("isGenerated"):
                continue
            path = absolute(s["path"])
            sources.append(path)
            source_sites[path] = site(s.get("backtrace"))[1]
        includes = []
        for group in t.get("compileGroups", []):
            for inc in group.get("includes", []):
                p = os.path.realpath(inc["path"])
                if p not in includes:
                    includes.append(p)
        # Where the target names each library it links (its target_link_libraries call).
        link_sites = {}
        for d in t.get("dependencies", []):
            command, where = site(d.get("backtrace"))
            if command == "target_link_libraries":
                link_sites[d["id"]] = where
        made = graph["nodes"][t["backtrace"]] if t.get("backtrace") is not None else None
        targets[t["id"]] = {
            "name": t["name"],
            "type": t["type"],
            "folder": absolute(t["paths"]["source"]),
            "sources": sources,
            "source_sites": source_sites,
            "includes": includes,
            "defined": site(t.get("backtrace"))[1],
            # The CMake file whose command made the target.
            "made_in": absolute(graph["files"][made["file"]]) if made else None,
            "link_sites": link_sites,
        }
    return source_root, build_root, targets


def generator_expression(item):
    """The name and the argument of a link item that is one generator expression as a whole
    ($<NAME:argument>), else None."""
    if not item.startswith("$<"):
        return None
    depth = 0
    i = 0
    while i < len(item):
        if item.startswith("$<", i):
            depth += 1
            i += 2
            continue
        if item[i] == ">":
            depth -= 1
            if depth == 0:
                break
        i += 1
    if depth != 0 or i != len(item) - 1:
        return None
    name, colon, argument = item[2:-1].partition(":")
    return (name, argument) if colon else None


def link_targets(item, public=True):
    """The targets a link item names, each with whether its users may include its headers through
    it; none for an item that names no target (a marker of the folder a call came from)."""
    if item.startswith("::@"):
        return []
    expression = generator_expression(item)
    if expression:
        name, argument = expression
        if name == "LINK_ONLY":
            return link_targets(argument, False)
        if name in ("BUILD_INTERFACE", "BUILD_LOCAL_INTERFACE"):
            return link_targets(argument, public)
        if name == "INSTALL_INTERFACE":
            return []
    if "$<" in item:
        return [(n, public) for n in GENEX_NAME.findall(item)]
    return [(item, public)]


def load_links(build_root):
    path = os.path.join(build_root, LINKS_FILE)
    if not os.path.isfile(path):
        raise ModelError(f"{path} is missing: the project's configure writes it when it includes "
                         f"tests/layering/layering_links.cmake")
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    # A link through an ALIAS target is a link to the target it names.
    aliases = data.get("aliases", {})

    def named(items):
        return [(aliases.get(n, n), public) for i in items for n, public in link_targets(i)]

    links = {}
    for t in data["targets"]:
        own = named(t["link"])
        passed = named(t["interface"])
        if t["type"] == "INTERFACE_LIBRARY":
            # Its headers are compiled in its users alone, with what it passes on to them.
            own += passed
        links[t["name"]] = {
            "type": t["type"],
            "folder": os.path.realpath(t["folder"]),
            "links": [name for name, _ in own],
            "passes_on": [name for name, public in passed if public],
            "every_link": [name for name, _ in own + passed],
        }
    # Only the project's own targets count (not imported ones such as Qt6::Core, nor plain files);
    # an alias of one of them is that target already.
    for t in links.values():
        for key in ("links", "passes_on", "every_link"):
            t[key] = list(dict.fromkeys(n for n in t[key] if n in links))
    return links


def read_layers(path, source_root):
    """The libraries bottom-up, the folders above every layer, and for a library that only some
    may link, those."""
    order = []
    above = []
    only = {}
    only_lines = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            words = raw.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) == 1:
                if words[0] in order:
                    raise ModelError(f"{path}:{number}: {words[0]} has a place already")
                order.append(words[0])
            elif len(words) == 2 and words[0] == "above":
                above.append(os.path.realpath(os.path.join(source_root, words[1])))
            elif len(words) >= 4 and words[0] == "only" and words[-2] == "links" and "links" not in words[1:-2]:
                if words[-1] in only:
                    raise ModelError(f"{path}:{number}: {words[-1]} is left to some already")
                only[words[-1]] = set(words[1:-2])
                only_lines.append((number, words[1:-2] + words[-1:]))
            else:
                raise ModelError(f"{path}:{number}: neither a library, \"above <folder>\" nor "
                                 f"\"only <library>... links <library>\": {raw.strip()}")
    if not order:
        raise ModelError(f"{path} places no library")
    for number, names in only_lines:
        for name in names:
            if name not in order:
                raise ModelError(f"{path}:{number}: {name} has no place in the order")
    return order, above, only


def inside(path, folder):
    return path == folder or path.startswith(folder + os.sep)


class Checker:
    def __init__(self, source_root, build_roots, targets, links, layers, exempt):
        self.source_root = source_root
        self.targets = targets
        self.links = links
        self.order, self.above, self.only = layers
        self.by_name = {t["name"]: tid for tid, t in targets.items()}
        missing = sorted(t["name"] for t in targets.values() if t["type"] in CHECKED_TYPES and t["name"] not in links)
        if missing:
            raise ModelError(f"{LINKS_FILE} does not match the code model (no entry for {', '.join(missing)})")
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
        self.reaches = {}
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

    def reach(self, name):
        """A library with what it passes on to its users, and what those pass on, and so on."""
        if name not in self.reaches:
            seen = {name}
            stack = [name]
            while stack:
                for dep in self.links[stack.pop()]["passes_on"]:
                    if dep not in seen:
                        seen.add(dep)
                        stack.append(dep)
            self.reaches[name] = seen
        return self.reaches[name]

    def includable(self, tid):
        """The ids of the libraries whose headers a target may include."""
        t = self.targets[tid]
        names = {t["name"]}
        for dep in self.links[t["name"]]["links"]:
            names |= self.reach(dep)
        allowed = {self.by_name[n] for n in names if n in self.by_name}
        # A target that compiles a library's sources into itself (a fuzz target, a benchmark) has
        # that library's code as its own.
        for s in t["sources"]:
            allowed |= self.compiled.get(s, set())
        return allowed

    def resolve(self, name, quoted, including, include_dirs):
        """The header an include names and the folder it was found in; None, None when none."""
        folders = ([os.path.dirname(including)] if quoted else []) + include_dirs
        for folder in folders:
            candidate = os.path.realpath(os.path.join(folder, name))
            if os.path.isfile(candidate):
                return candidate, folder
        return None, None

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
        allowed = self.includable(tid)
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
                    # A name the preprocessor makes (#include MACRO) hides the header from the
                    # check: refused, whatever it names.
                    other = ANY_INCLUDE.match(line)
                    if other:
                        self.problems.add(f"{self.rel(path)}:{number}: includes {other.group(1)}, which names no "
                                          f"header: write the header's path")
                    continue
                quoted = m.group(1) is not None
                name = m.group(1) if quoted else m.group(2)
                header, found_in = self.resolve(name, quoted, path, include_dirs)
                module = QT_MODULE_HEADER.match(name)
                if module and header is not None and not self.in_scope(header):
                    # Found through Qt's root: the module is linked when its own folder is an
                    # include folder too.
                    if os.path.realpath(os.path.join(found_in, module.group(1))) not in include_dirs:
                        self.problems.add(f"{self.rel(path)}:{number}: includes {name} of {module.group(1)}, "
                                          f"which {t['name']} does not link")
                    continue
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

    def place(self, name):
        """A target's place: its line in the order, above every line for a program, above those for
        the folders above every layer; None for a library with no line."""
        t = self.links[name]
        if any(inside(t["folder"], f) for f in self.above):
            return len(self.order) + 1
        if name in self.order:
            return self.order.index(name)
        if t["type"] == "EXECUTABLE":
            return len(self.order)
        return None

    def where(self, name, *deps):
        """Where a target names a library it links (the first of deps the code model knows a site
        for: a link through a library that the model leaves out shows as a link of what that one
        links), or where it is made."""
        tid = self.by_name.get(name)
        if tid is not None:
            t = self.targets[tid]
            sites = [t["link_sites"].get(self.by_name.get(dep)) for dep in deps]
            site = next((s for s in sites if s), None) or t["defined"]
            if site:
                return site
        return self.rel(os.path.join(self.links[name]["folder"], "CMakeLists.txt"))

    def ours(self, name):
        """Whether a library is the project's own: it has sources of ours, or a CMake file of ours
        made it. A library that the code model leaves out (an INTERFACE library without sources)
        is made by add_library in the folder it belongs to."""
        tid = self.by_name.get(name)
        if tid is None:
            return True
        t = self.targets[tid]
        made_in = t["made_in"]
        return any(self.in_scope(s) for s in t["sources"]) or (made_in is not None and self.in_scope(made_in))

    def linked(self, name):
        """Each library a target links with the one it names for it: a library with a place is
        itself, one with no place stands for what it links, and so on."""
        found = []
        seen = {name}
        for named in self.links[name]["every_link"]:
            stack = [named]
            while stack:
                dep = stack.pop()
                if dep in seen:
                    continue
                seen.add(dep)
                found.append((dep, named))
                if self.place(dep) is None:
                    stack.extend(reversed(self.links[dep]["every_link"]))
        return found

    def borrowed(self, tid):
        """The other libraries whose files a target has among its own sources, each with the first
        such file: a file that the other library's sources list too, or one outside the target's
        folder in a folder where the other library has sources."""
        t = self.targets[tid]
        found = {}
        for s in t["sources"]:
            if not self.in_scope(s):
                continue
            others = (self.listed.get(s, set()) | self.compiled.get(s, set())) - {tid}
            if not inside(s, t["folder"]):
                others |= self.claims.get(os.path.dirname(s), set()) - {tid}
            for other in others:
                found.setdefault(other, s)
        return found

    def check_order(self):
        for name in sorted(self.links):
            t = self.links[name]
            if t["type"] not in CHECKED_TYPES:
                continue
            own = self.place(name)
            if own is None:
                if self.ours(name):
                    self.problems.add(f"{self.where(name)}: {name} is a library with no place in the layers' order")
                continue
            steps = []  # (library, how the target reaches it, where it says so)
            for dep, named in self.linked(name):
                how = f"{name} links {dep}" + (f" through {named}" if named != dep else "")
                steps.append((dep, how, self.where(name, named, dep)))
            # Another library's file among the target's sources is that library's code or header
            # in the target: a link to it as much as a target_link_libraries call.
            tid = self.by_name.get(name)
            if tid is not None:
                for other, path in self.borrowed(tid).items():
                    verb = "lists" if path.endswith(HEADER_SUFFIXES) else "compiles"
                    dep = self.targets[other]["name"]
                    site = self.targets[tid]["source_sites"].get(path) or self.where(name)
                    steps.append((dep, f"{name} {verb} {self.rel(path)} of {dep}", site))
            for dep, how, site in steps:
                other = self.place(dep)
                if other is not None and other > own:
                    self.problems.add(f"{site}: {how}, which is above {name} in the layers' order")
                if dep in self.only and name not in self.only[dep] and own <= len(self.order):
                    linkers = " or ".join(sorted(self.only[dep]))
                    self.problems.add(f"{site}: {how}, which only {linkers} may link")

    def run(self):
        checked = [tid for tid, t in self.targets.items() if t["type"] in CHECKED_TYPES]
        if not checked:
            raise ModelError("the code model holds no library or program")
        for tid in sorted(checked, key=lambda i: self.targets[i]["name"]):
            self.check_target(tid)
        if self.includes_checked == 0:
            raise ModelError("no include of the project's own headers was found: nothing was checked")
        self.check_order()
        return len(checked)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--build", required=True, help="the configured build folder")
    parser.add_argument("--layers", default=DEFAULT_LAYERS, help="the layers' order (layers.txt beside this file)")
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
        links = load_links(build_root)
        layers = read_layers(args.layers, source_root)
        checker = Checker(source_root, [args.build, build_root], targets, links, layers, args.exempt)
        count = checker.run()
    except (ModelError, OSError, ValueError, KeyError) as e:
        print(f"check_includes: {e}", file=sys.stderr)
        return 2

    for line in sorted(checker.problems):
        print(line)
    if checker.problems:
        print(f"{len(checker.problems)} problem(s): link the library whose header is included, or move the "
              f"need behind a seam; a folder holds the headers of one library; a library links only "
              f"libraries below it in {os.path.relpath(args.layers, source_root)}, where each has its place, "
              f"and none that the order leaves to others")
        return 1
    print(f"{count} targets, {checker.includes_checked} includes of the project's headers: each from a linked "
          f"library; every link down the layers' order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
