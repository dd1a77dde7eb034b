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
  - reads each #include "..." and #include <...> (also written %:include, and #include_next) of
    its sources, of its own headers (by any of a header's names: .h, .hh, .hpp, .inl, .ipp, .tcc
    and the like) and of each header of its own or of nobody's that those include, whatever its
    name, as the preprocessor reads it (comments are blanks, a line that ends in a backslash goes
    on on the next; an include is at the line its # is on); and its precompiled headers and the
    headers its compile options force into every source (-include, --include=); resolves each as
    the compiler does ("..." in the including file's folder first, then in the folders of -iquote
    options, then both in the target's include folders and in those of its -I, -isystem and
    -idirafter options; #include_next in those after the one the including header was found in),
    and finds the library that owns the header: the library whose sources list it (a header that
    the sources of two libraries list belongs to both), or else the one library whose folder (for
    a header of the build tree, whose build folder) holds it;
  - reports every include of a header whose library it may not include:
        file:line: includes <header> of <library>, which <target> does not link
        file:line: includes <header> of <library> in every source, which <target> does not link
        file:line: precompiles <header> of <library>, which <target> does not link
    (the last two at the CMake call that names the header), and every include whose name is
    neither "..." nor <...> (a macro), which the check cannot follow:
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
target it names (layering_links.cmake records each alias a link uses), and a file that a target
of the build makes (its archive, shared object or objects, as the code model lists them) stands
for that target; a link by a file passes no headers on, as it carries no include folders. A link
is reported at the call that names it: the call of the code model's backtrace of the link that
names it, else the target's first target_link_libraries call that names it (the model places a
link it also reaches through another library at the call naming that one, a link by a file of a
static library nowhere), else at the backtrace, else where the target is made.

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

Headers in the exempt folders (the tests' support headers), system headers and the headers of the
build tree are out of scope, but for the generated headers of a library: those its sources list,
and the others beside them in the library's build folder (a header the build has not made yet is
not found). A header that no library owns (a test's fixture header) counts as part of the target
that includes it: its own includes are checked for that target.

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
import shlex
import subprocess
import sys

LIBRARY_TYPES = {"STATIC_LIBRARY", "SHARED_LIBRARY", "MODULE_LIBRARY", "OBJECT_LIBRARY", "INTERFACE_LIBRARY"}
CHECKED_TYPES = LIBRARY_TYPES | {"EXECUTABLE"}
# The names a header goes by: beside .h and .hpp, the other spellings and the files of inline and
# template definitions that a header pulls in.
HEADER_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".h++", ".hp", ".inl", ".ipp", ".tcc", ".tpp", ".txx", ".inc")
# An include, written with # or with its digraph %:, and #include_next, which goes on searching
# after the include folder that the including header was found in.
INCLUDE = re.compile(r'^\s*(?:#|%:)\s*include(_next)?\s*(?:"([^"]+)"|<([^>]+)>)')
# Any include: one whose name INCLUDE does not read is one the check cannot follow.
ANY_INCLUDE = re.compile(r'^\s*(?:#|%:)\s*include(?:_next)?\b\s*(.*?)\s*$')
# What the preprocessor reads as a comment, and the literals in which /* and // are none (raw
# strings too): a line comment goes on after a backslash at the end of its line.
COMMENT_OR_LITERAL = re.compile(r"//(?:[^\\\n]|\\.)*"
                                r"|/\*.*?(?:\*/|\Z)"
                                r'|(?<![A-Za-z0-9_])(?:u8|[uUL])?R"([^()\\ \t\n]{0,16})\(.*?\)\1"'
                                r'|"(?:[^"\\\n]|\\.)*"'
                                r"|'(?:[^'\\\n]|\\.)*'", re.S)
# The compile options that name an include folder.
INCLUDE_FOLDER_FLAGS = ("-iquote", "-isystem", "-idirafter", "-I")
LINKS_FILE = "layering_links.json"
DEFAULT_LAYERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "layers.txt")
# The names a generator expression may hold: targets (Qt6::Core) among its other words.
GENEX_NAME = re.compile(r"[A-Za-z0-9_.+-]+(?:::[A-Za-z0-9_.+-]+)*")
# The absolute paths a generator expression may hold (a library's file, as $<$<CONFIG:Debug>:/...>).
GENEX_PATH = re.compile(r"(?:^|(?<=[:,;]))(/[^<>;,$]+)")
# A shared library's file and the links to it: libx.so.1.2, libx.so.1 and libx.so are one library.
SHARED_NAME = re.compile(r"^(.*?\.so)(?:\.[0-9][0-9.]*)?$")
# A command of a CMake file, where it starts.
CMAKE_COMMAND = re.compile(r"^[ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]*\(", re.M)
CMAKE_BRACKET = re.compile(r"\[(=*)\[")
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

        def frames(backtrace, graph=graph):
            """The calls of a backtrace, innermost first: each (CMake file, line, file:line)."""
            found = []
            while backtrace is not None:
                node = graph["nodes"][backtrace]
                if "command" in node and "line" in node:
                    file = graph["files"][node["file"]]
                    found.append((absolute(file), node["line"], f"{file}:{node['line']}"))
                backtrace = node.get("parent")
            return found

        sources = []
        source_sites = {}  # where the target names each source
        generated = []  # the headers of the build tree (or made by the build) that it lists
        for s in t.get("sources", []):
            path = absolute(s["path"])
            if s.get("isGenerated") or inside(path, build_root):
                # Not those that CMake adds of its own (the header wrapping the precompiled ones),
                # which no call names.
                if path.endswith(HEADER_SUFFIXES) and site(s.get("backtrace"))[0] is not None:
                    generated.append(path)
                continue
            sources.append(path)
            source_sites[path] = site(s.get("backtrace"))[1]
        includes = []
        folder_options = []  # (flag, folder): the include folders its compile options name
        forced = []  # (name, where): headers its compile options put before every source
        precompiled = []  # (name, where): its precompiled headers
        for group in t.get("compileGroups", []):
            for inc in group.get("includes", []):
                p = os.path.realpath(inc["path"])
                if p not in includes:
                    includes.append(p)
            for name, backtrace in forced_includes(group.get("compileCommandFragments", [])):
                entry = (name, site(backtrace)[1])
                if entry not in forced:
                    forced.append(entry)
            for flag, folder in include_folder_options(group.get("compileCommandFragments", [])):
                # A relative folder is taken from where the compiler runs: the build folder's top
                # (Ninja) or the target's own build folder (Makefiles).
                for root in (build_root, os.path.join(build_root, t["paths"]["build"])):
                    folder_options.append((flag, os.path.realpath(os.path.join(root, folder))))
            for pch in group.get("precompileHeaders", []):
                entry = (pch["header"], site(pch.get("backtrace"))[1])
                if entry not in precompiled:
                    precompiled.append(entry)
        # The calls that made each link: the backtrace of each library it depends on (not an order
        # that add_dependencies alone made), and of each library file on its link line.
        link_frames = {}
        for d in t.get("dependencies", []):
            calls = frames(d.get("backtrace"))
            if calls and site(d.get("backtrace"))[0] != "add_dependencies":
                link_frames[d["id"]] = calls
        file_frames = []  # (library file, calls)
        for fragment in (t.get("link") or {}).get("commandFragments", []):
            if fragment.get("role") == "libraries" and fragment.get("backtrace") is not None:
                path = fragment["fragment"].strip('"')
                file = library_file(os.path.join(build_root, path))
                file_frames.append((file, frames(fragment["backtrace"])))
        made = graph["nodes"][t["backtrace"]] if t.get("backtrace") is not None else None
        targets[t["id"]] = {
            "name": t["name"],
            "type": t["type"],
            "folder": absolute(t["paths"]["source"]),
            "build_folder": os.path.realpath(os.path.join(build_root, t["paths"]["build"])),
            "sources": sources,
            "source_sites": source_sites,
            "includes": includes,
            # The folders of its compile options, in the compiler's order: -iquote ones for "..."
            # alone, before its include folders; -I, -isystem and -idirafter ones after those.
            "quote_folders": folders_of(folder_options, "-iquote"),
            "option_folders": folders_of(folder_options, "-I", "-isystem", "-idirafter"),
            "generated": generated,
            "forced": forced,
            "precompiled": precompiled,
            "defined": site(t.get("backtrace"))[1],
            # The CMake file whose command made the target, and every CMake file that set it up.
            "made_in": absolute(graph["files"][made["file"]]) if made else None,
            "cmake_files": [absolute(f) for f in graph["files"]],
            "link_frames": link_frames,
            "file_frames": file_frames,
            # The files it makes (an archive, a shared object, objects), as a link may name them.
            "artifacts": [library_file(os.path.join(build_root, a["path"])) for a in t.get("artifacts", [])],
        }
    return source_root, build_root, targets


def library_file(path):
    """A library's file as a link names it: a shared library's versioned names are one."""
    folder, name = os.path.split(os.path.realpath(path))
    shared = SHARED_NAME.match(name)
    return os.path.join(folder, shared.group(1) if shared else name)


def preprocessed_lines(text):
    """The lines of a file as the preprocessor reads its directives, each with the number of the
    line its first character other than a blank is on: a line that ends in a backslash goes on on
    the next one, and each comment is one blank, after which the line it starts on goes on."""

    def blank(m):
        # A comment is a blank, and so is a raw string, whose lines hold no directive; any other
        # literal (a header's name among them) stays as it is.
        found = m.group(0)
        if found.startswith(("//", "/*")) or m.group(1) is not None:
            return " " + "\\\n" * found.count("\n")
        return found

    lines = []
    number, parts = None, []
    for at, line in enumerate(COMMENT_OR_LITERAL.sub(blank, text).split("\n"), 1):
        spliced = line.rstrip().endswith("\\")
        part = line.rstrip()[:-1] if spliced else line
        if number is None and part.strip():
            number = at
        parts.append(part)
        if not spliced:
            lines.append((number or at, "".join(parts)))
            number, parts = None, []
    if parts:
        lines.append((number or at, "".join(parts)))
    return lines


def option_words(fragments):
    """The words of compile options, each with the backtrace of the option it is of."""
    words = []
    for fragment in fragments:
        try:
            split = shlex.split(fragment["fragment"])
        except ValueError:
            split = fragment["fragment"].split()
        words += [(word, fragment.get("backtrace")) for word in split]
    return words


def include_folder_options(fragments):
    """The include folders that compile options name, each with its flag (-I, -iquote, -isystem,
    -idirafter), written joined to the folder (-Ifolder) or apart from it (-I folder)."""
    words = [word for word, _ in option_words(fragments)]
    found = []
    i = 0
    while i < len(words):
        for flag in INCLUDE_FOLDER_FLAGS:
            if words[i] == flag and i + 1 < len(words):
                i += 1
                found.append((flag, words[i]))
                break
            if words[i].startswith(flag) and len(words[i]) > len(flag) and words[i] != "-I-":
                found.append((flag, words[i][len(flag):]))
                break
        i += 1
    return found


def folders_of(options, *flags):
    """The folders of the options with the flags given, flag by flag, each once."""
    return list(dict.fromkeys(folder for flag in flags for named, folder in options if named == flag))


def forced_includes(fragments):
    """The headers that compile options put before every source (-include <file>, -include<file>,
    --include <file>, --include=<file>), each with the backtrace of the option that names it."""
    words = option_words(fragments)
    found = []
    i = 0
    while i < len(words):
        word = words[i][0]
        name = None
        if word in ("-include", "--include") and i + 1 < len(words):
            i += 1
            name = words[i][0]
        elif word.startswith("--include="):
            name = word[len("--include="):]
        elif word.startswith("-include") and not word.startswith("-include-"):
            # -include-pch and the like name no header.
            name = word[len("-include"):]
        if name and name.strip():
            found.append((name.strip(), words[i][1]))
        i += 1
    return found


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
        return [(n, public) for n in GENEX_NAME.findall(item) + GENEX_PATH.findall(item)]
    return [(item, public)]


def load_links(build_root, files):
    """What each target links, from layering_links.json; files maps each library file of the
    build (library_file) to the target that makes it, so that a link naming the file of one of
    the project's libraries counts as a link to that library."""
    path = os.path.join(build_root, LINKS_FILE)
    if not os.path.isfile(path):
        raise ModelError(f"{path} is missing: the project's configure writes it when it includes "
                         f"tests/layering/layering_links.cmake")
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    # A link through an ALIAS target is a link to the target it names.
    aliases = data.get("aliases", {})

    def target(name):
        if os.path.isabs(name):
            return files.get(library_file(name), name)
        return aliases.get(name, name)

    links = {}
    for t in data["targets"]:
        # The words that a link call of the target writes for each library it links: its name,
        # an alias, the name of its file.
        words = {}

        def named(items, words=words):
            found = []
            for i in items:
                for n, public in link_targets(i):
                    # A library's file carries none of the library's include folders, and a
                    # static library's PRIVATE link of a file shows in its INTERFACE_LINK_LIBRARIES
                    # without $<LINK_ONLY:...>, like a PUBLIC one: it passes no headers on.
                    found.append((target(n), public and not os.path.isabs(n)))
                    word = os.path.basename(n) if os.path.isabs(n) else n
                    words.setdefault(found[-1][0], set()).add(word)
            return found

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
            "words": words,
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


class CMakeCall:
    def __init__(self, line, command, text):
        self.line = line
        self.command = command.lower()
        words = text.split()
        self.first = words[0].strip('"') if words else ""
        self.words = set(GENEX_NAME.findall(text))


class CMakeCalls:
    """The commands of CMake files (each with the line it starts on, its first argument and the
    words of its arguments), each file read when first asked for."""

    def __init__(self):
        self.files = {}

    def calls(self, path):
        if path not in self.files:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    self.files[path] = self.read(f.read())
            except OSError:
                self.files[path] = []
        return self.files[path]

    def at(self, path, line):
        return [call for call in self.calls(path) if call.line == line]

    @staticmethod
    def read(text):
        calls = []
        pos = 0
        line = 1
        while True:
            m = CMAKE_COMMAND.search(text, pos)
            if not m:
                return calls
            line += text.count("\n", pos, m.start())
            i = m.end()
            depth = 1
            args = []
            while i < len(text) and depth:
                c = text[i]
                if c == '"':
                    j = i + 1
                    while j < len(text) and text[j] != '"':
                        j += 2 if text[j] == "\\" else 1
                    args.append(text[i:j + 1])
                    i = j + 1
                    continue
                bracket = CMAKE_BRACKET.match(text, i + 1 if c == "#" else i) if c in "#[" else None
                if bracket:
                    close = "]" + bracket.group(1) + "]"
                    end = text.find(close, bracket.end())
                    end = len(text) if end < 0 else end
                    if c == "[":
                        args.append(" " + text[bracket.end():end] + " ")
                    i = end + len(close)
                    continue
                if c == "#":
                    end = text.find("\n", i)
                    i = len(text) if end < 0 else end
                    continue
                depth += {"(": 1, ")": -1}.get(c, 0)
                if depth:
                    args.append(c)
                i += 1
            calls.append(CMakeCall(line, m.group(1), "".join(args)))
            line += text.count("\n", m.start(), i)
            pos = i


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
        # Build trees (but for the generated headers of libraries) and the exempt folders are out
        # of scope.
        self.build_roots = [os.path.realpath(b) for b in build_roots]
        self.exempt = [os.path.realpath(os.path.join(source_root, e)) for e in exempt]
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
            # A header the build makes is the library's whose sources list it, and so is every
            # header beside it in the library's build folder.
            for h in t["generated"]:
                self.listed.setdefault(h, set()).add(tid)
                if inside(h, t["build_folder"]):
                    self.claims.setdefault(os.path.dirname(h), set()).add(tid)
        self.reaches = {}
        self.problems = set()
        self.includes_checked = 0
        self.build_root = self.build_roots[-1]
        self.lines = {}  # each file read: its lines as the preprocessor reads them
        self.cmake = CMakeCalls()
        self.every_cmake_file = None

    def rel(self, path):
        # A header of the build tree by its path in the build folder of the code model (which may
        # be a scratch folder inside the build folder).
        for root in sorted(self.build_roots, key=len, reverse=True):
            if inside(path, root):
                return "<build>/" + os.path.relpath(path, root)
        return os.path.relpath(path, self.source_root)

    def in_scope(self, path):
        """Whether a file is checked: one of the source tree outside the exempt folders, or a
        library's generated header."""
        if any(inside(path, e) for e in self.exempt):
            return False
        if any(inside(path, b) for b in self.build_roots):
            return path in self.listed or os.path.dirname(path) in self.claims
        return inside(path, self.source_root)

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

    def resolve(self, name, quoted, including, include_dirs, quote_dirs, after=None):
        """The header an include names and the folder it was found in; None, None when none. A
        "..." include searches the including file's folder and quote_dirs first. An #include_next
        of a header found in an include folder (after) searches the include folders after that
        one; of any other file, it searches as an #include does."""
        folders = ([os.path.dirname(including)] + quote_dirs if quoted else []) + include_dirs
        if after in include_dirs:
            folders = include_dirs[include_dirs.index(after) + 1:]
        for folder in folders:
            candidate = os.path.realpath(os.path.join(folder, name))
            if os.path.isfile(candidate):
                return candidate, folder
        return None, None

    def resolve_forced(self, name, tid, include_dirs):
        """The header a forced include or a precompiled header names: a path, a name the compiler
        looks for in the folder it runs in and then as it does "...", or a "..." or <...> name."""
        if name[:1] in "<\"" and name[-1:] in ">\"" and len(name) > 2:
            name = name[1:-1]
        if os.path.isabs(name):
            return os.path.realpath(name) if os.path.isfile(name) else None
        t = self.targets[tid]
        for folder in [self.build_root, t["build_folder"]] + include_dirs:
            candidate = os.path.realpath(os.path.join(folder, name))
            if os.path.isfile(candidate):
                return candidate
        return None

    def own_files(self, tid):
        t = self.targets[tid]
        files = [s for s in t["sources"] + t["generated"] if self.in_scope(s)]
        if t["type"] in LIBRARY_TYPES:
            # Headers in the library's own folders that its sources do not list.
            for folder, claimers in self.claims.items():
                if claimers == {tid} and os.path.isdir(folder):  # a build folder may not be made yet
                    for h in sorted(os.listdir(folder)):
                        path = os.path.join(folder, h)
                        if h.endswith(HEADER_SUFFIXES) and path not in self.listed:
                            files.append(path)
        return files

    def check_target(self, tid):
        t = self.targets[tid]
        allowed = self.includable(tid)
        include_dirs = (t["includes"] or [self.source_root]) + t["option_folders"]
        quote_dirs = t["quote_folders"]
        todo = self.own_files(tid)
        seen = set(todo)
        found_in = {}  # the include folder each header read in turn was found in

        def take(header, where, verb, how="", folder=None):
            """Judges a header the target takes in: one of a library it may not include is
            reported; its own headers, whatever their names, and nobody's are read in turn."""
            if not self.in_scope(header):
                return
            self.includes_checked += 1
            owners = self.owners(header)
            if owners is None:
                return
            if not owners or tid in owners:
                if header not in seen:
                    seen.add(header)
                    todo.append(header)
                    found_in[header] = folder
                return
            if owners & allowed:
                return
            library = " or ".join(sorted(self.targets[o]["name"] for o in owners))
            self.problems.add(f"{where}: {verb} {self.rel(header)} of {library}{how}, "
                              f"which {t['name']} does not link")

        # What the compiler reads before every source: the precompiled headers and the headers
        # that the compile options force in (-include).
        fallback = t["defined"] or self.rel(os.path.join(t["folder"], "CMakeLists.txt"))
        for name, where in t["precompiled"]:
            header = self.resolve_forced(name, tid, quote_dirs + include_dirs)
            if header is not None:
                take(header, where or fallback, "precompiles")
        for name, where in t["forced"]:
            header = self.resolve_forced(name, tid, quote_dirs + include_dirs)
            if header is not None:
                take(header, where or fallback, "includes", " in every source")
        while todo:
            path = todo.pop()
            if path not in self.lines:
                try:
                    with open(path, encoding="utf-8", errors="replace") as f:
                        lines = preprocessed_lines(f.read())
                except OSError:
                    lines = []
                self.lines[path] = [(number, line) for number, line in lines if "include" in line]
            for number, line in self.lines[path]:
                m = INCLUDE.match(line)
                if not m:
                    # A name the preprocessor makes (#include MACRO) hides the header from the
                    # check: refused, whatever it names.
                    other = ANY_INCLUDE.match(line)
                    if other:
                        self.problems.add(f"{self.rel(path)}:{number}: includes {other.group(1)}, which names no "
                                          f"header: write the header's path")
                    continue
                quoted = m.group(2) is not None
                name = m.group(2) if quoted else m.group(3)
                after = found_in.get(path) if m.group(1) else None
                header, folder = self.resolve(name, quoted, path, include_dirs, quote_dirs, after)
                module = QT_MODULE_HEADER.match(name)
                if module and header is not None and not self.in_scope(header):
                    # Found through Qt's root: the module is linked when its own folder is an
                    # include folder too.
                    if os.path.realpath(os.path.join(folder, module.group(1))) not in include_dirs:
                        self.problems.add(f"{self.rel(path)}:{number}: includes {name} of {module.group(1)}, "
                                          f"which {t['name']} does not link")
                    continue
                if header is not None:
                    take(header, f"{self.rel(path)}:{number}", "includes", folder=folder)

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

    def made_at(self, name):
        """Where a target is made."""
        tid = self.by_name.get(name)
        if tid is not None and self.targets[tid]["defined"]:
            return self.targets[tid]["defined"]
        return self.rel(os.path.join(self.links[name]["folder"], "CMakeLists.txt"))

    def cmake_files(self, name):
        """The CMake files where a target's link calls may be: those that set the target up, its
        folder's, then every other of the project's."""
        if self.every_cmake_file is None:
            found = [f for t in self.targets.values() for f in t["cmake_files"]]
            self.every_cmake_file = [f for f in dict.fromkeys(found) if self.in_scope(f)]
        tid = self.by_name.get(name)
        own = self.targets[tid]["cmake_files"] if tid is not None else []
        own = [f for f in own if self.in_scope(f)] + [os.path.join(self.links[name]["folder"], "CMakeLists.txt")]
        return list(dict.fromkeys(own + self.every_cmake_file))

    def where(self, name, *deps):
        """Where a target links a library: the call that names it (the first of deps it names: a
        link through a library that the model leaves out shows as a link of what that one links)
        as the target's link call wrote it (its name, an alias, its file). That is a call of the
        code model's backtrace of the link, when one of them names it (the model's backtrace of a
        library that the target also reaches through another is the call naming that other), else
        the target's first target_link_libraries call that names it, else the backtrace as it is,
        else where the target is made."""
        tid = self.by_name.get(name)
        t = self.targets[tid] if tid is not None else None
        unnamed = None
        for dep in deps:
            words = {dep} | self.links[name]["words"].get(dep, set())
            backtraces = []
            if t is not None:
                dep_id = self.by_name.get(dep)
                if dep_id in t["link_frames"]:
                    backtraces.append(t["link_frames"][dep_id])
                if dep_id is not None:
                    files = set(self.targets[dep_id]["artifacts"])
                    backtraces += [calls for file, calls in t["file_frames"] if file in files]
            for calls in backtraces:
                for path, line, site in calls:
                    if any(words & call.words for call in self.cmake.at(path, line)):
                        return site
            for path in self.cmake_files(name):
                for call in self.cmake.calls(path):
                    if call.command == "target_link_libraries" and call.first == name and call.words & words:
                        return f"{self.rel(path)}:{call.line}"
            if backtraces and unnamed is None:
                unnamed = backtraces[0][0][2]
        return unnamed or self.made_at(name)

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
                    self.problems.add(f"{self.made_at(name)}: {name} is a library with no place in the layers' order")
                continue
            # (library, how the target reaches it, where it says so: found once it is a fault)
            steps = []
            for dep, named in self.linked(name):
                how = f"{name} links {dep}" + (f" through {named}" if named != dep else "")
                steps.append((dep, how, lambda name=name, named=named, dep=dep: self.where(name, named, dep)))
            # Another library's file among the target's sources is that library's code or header
            # in the target: a link to it as much as a target_link_libraries call.
            tid = self.by_name.get(name)
            if tid is not None:
                for other, path in self.borrowed(tid).items():
                    verb = "lists" if path.endswith(HEADER_SUFFIXES) else "compiles"
                    dep = self.targets[other]["name"]
                    site = self.targets[tid]["source_sites"].get(path) or self.made_at(name)
                    steps.append((dep, f"{name} {verb} {self.rel(path)} of {dep}", lambda site=site: site))
            for dep, how, site in steps:
                other = self.place(dep)
                if other is not None and other > own:
                    self.problems.add(f"{site()}: {how}, which is above {name} in the layers' order")
                if dep in self.only and name not in self.only[dep] and own <= len(self.order):
                    linkers = " or ".join(sorted(self.only[dep]))
                    self.problems.add(f"{site()}: {how}, which only {linkers} may link")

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
        files = {file: t["name"] for t in targets.values() for file in t["artifacts"]}
        links = load_links(build_root, files)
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
