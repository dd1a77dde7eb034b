#!/usr/bin/env python3
"""The layering check on a small tree (fixture/) whose faults are known: it must name each of them,
in a build folder with a code model and in one configured only once (no model yet), and pass the
same tree once every target links what it includes and every link goes down the layers' order
(fixture/layers.txt)."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "fixture")
CHECK = os.path.join(HERE, "check_includes.py")
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
GENERATOR = os.environ.get("CMAKE_GENERATOR", "Ninja")

LAYERS = os.path.join(FIXTURE, "layers.txt")

EXPECTED = [
    # An INTERFACE library with no place, through which a library links one above it.
    "CMakeLists.txt: bundle is a library with no place in the layers' order",
    "CMakeLists.txt:102: through links late through bundle, which is above through in the layers' order",
    # A link up the order written as a generator expression (its link down lets its include pass).
    "CMakeLists.txt:104: wrapped links late, which is above wrapped in the layers' order",
    # A second library linking the library the order leaves to one.
    "CMakeLists.txt:106: rival links service, which only gate may link",
    # Links through ALIAS targets: up the order (its include passes), and to the library the order
    # leaves to one.
    "CMakeLists.txt:108: aliased links late, which is above aliased in the layers' order",
    "CMakeLists.txt:110: sidedoor links service, which only gate may link",
    # A library that compiles a source of one above it, and one that lists its header (each also
    # includes that library's header, which its own sources would let pass).
    "CMakeLists.txt:111: borrower compiles late/late.cpp of late, which is above borrower in the layers' order",
    "CMakeLists.txt:112: lister lists late/late.h of late, which is above lister in the layers' order",
    # A header of a library it does not link as a library's precompiled header, and forced into
    # every source by its compile options (-include <file>, -include<file>, --include=<file>).
    "CMakeLists.txt:129: precompiles engine/engine.h of engine, which precompiled does not link",
    "CMakeLists.txt:132: includes api/api.h of api in every source, which forced does not link",
    "CMakeLists.txt:133: includes widgets/prompt.h of widgets in every source, which forced does not link",
    "CMakeLists.txt:134: includes service/service.h of service in every source, which forced does not link",
    # Links by a library's file: an archive and a shared object (the call's first line), and an
    # archive on a program's link line.
    "CMakeLists.txt:139: archived links late, which is above archived in the layers' order",
    "CMakeLists.txt:140: archived links api, which is above archived in the layers' order",
    "CMakeLists.txt:143: archived_program links service, which only gate may link",
    # Each link named where it is written: not at the call that reaches the library through
    # another (the code model's backtrace of it), nor where the target is made (when an
    # add_dependencies call is the model's backtrace of it).
    "CMakeLists.txt:150: relinked links service, which only gate may link",
    "CMakeLists.txt:153: awaited links late, which is above awaited in the layers' order",
    # A link up the layers' order, its include with it; a link into the folder above every layer.
    "CMakeLists.txt:96: early links late, which is above early in the layers' order",
    "CMakeLists.txt:96: early links test_support, which is above early in the layers' order",
    "CMakeLists.txt:97: stray is a library with no place in the layers' order",
    # A project header included with angle brackets.
    "angled/angled.cpp:1: includes widgets/prompt.h of widgets, which angled does not link",
    "app/fixture.h:4: includes widgets/prompt.h of widgets, which app does not link",
    # The header of a library that the library it links links by its file, which passes no
    # headers on.
    "archived_user/archived_user.cpp:1: includes api/api.h of api, which archived_user does not link",
    # Includes read as the preprocessor reads them: behind a comment, with a comment between # and
    # include, and split over two lines (at the line the directive starts on); one kept in a comment
    # above them is none.
    "commented/commented.cpp:4: includes widgets/prompt.h of widgets, which commented does not link",
    "commented/commented.cpp:5: includes api/api.h of api, which commented does not link",
    "commented/commented.cpp:6: includes service/service.h of service, which commented does not link",
    # An include of a macro's name, which the check cannot follow.
    "computed/computed.cpp:2: includes CHOSEN, which names no header: write the header's path",
    # A library's generated header, from a library that adds its folder in the build tree by hand.
    "dated/dated.cpp:1: includes <build>/release/generated/release/version.h of release, which dated does not link",
    # An include written with the digraph %:, and an #include_next.
    "digraph/digraph.cpp:1: includes api/api.h of api, which digraph does not link",
    "include_next/include_next.cpp:1: includes widgets/prompt.h of widgets, which include_next does not link",
    # Headers of a library's own folder by other names, which its sources do not list: followed
    # from its sources whatever their names (a table, .def; an .inl through an .hh), and read
    # when only its users include them (.ipp).
    "inlined/fields.def:1: includes service/service.h of service, which inlined does not link",
    "inlined/inlined.inl:1: includes engine/engine.h of engine, which inlined does not link",
    "inlined/inlined.ipp:2: includes widgets/prompt.h of widgets, which inlined does not link",
    # A library of a folder of its own that lists a header of another's folder, which that one
    # does not list.
    "nested/CMakeLists.txt:3: nested lists gate/gate_rules.h of gate, which is above nested in the layers' order",
    # Headers found through the include folders of compile options alone: -I, -iquote, -isystem,
    # -idirafter.
    "optioned/optioned.cpp:1: includes widgets/prompt.h of widgets, which optioned does not link",
    "optioned/optioned.cpp:2: includes api/api.h of api, which optioned does not link",
    "optioned/optioned.cpp:3: includes engine/engine.h of engine, which optioned does not link",
    "optioned/optioned.cpp:4: includes service/service.h of service, which optioned does not link",
    "ordered/main.cpp:1: includes widgets/prompt.h of widgets, which ordered does not link",
    # A Qt module's header, found through Qt's root by a library that links another module.
    "plain/rules.cpp:3: includes QtWidgets/QtWidgets of QtWidgets, which plain does not link",
    "plain/rules.h:4: includes widgets/prompt.h of widgets, which plain does not link",
    "twins/common.h: its folder holds the libraries twin_a and twin_b, and none of them lists it",
    # What the library it links keeps PRIVATE: a shared library, and that one's private parts.
    "upper/upper.cpp:2: includes api/api.h of api, which upper does not link",
    "upper/upper.cpp:3: includes engine/engine.h of engine, which upper does not link",
    # A link up the order that link_libraries makes for a folder's targets, at the call making the
    # target (where the code model places it).
    "widespread/CMakeLists.txt:4: widespread links late, which is above widespread in the layers' order",
]


def configure(build, *options, query=True):
    if query:
        os.makedirs(os.path.join(build, ".cmake", "api", "v1", "query"))
        open(os.path.join(build, ".cmake", "api", "v1", "query", "codemodel-v2"), "w").close()
    run = subprocess.run([CMAKE, "-S", FIXTURE, "-B", build, "-G", GENERATOR, *options],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode != 0:
        raise AssertionError("the fixture does not configure:\n" + run.stdout)


def check(build, layers=LAYERS):
    run = subprocess.run([sys.executable, CHECK, "--source", FIXTURE, "--build", build, "--layers", layers,
                          "--cmake", CMAKE, "--exempt", "support"],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    return run.returncode, run.stdout.splitlines(), run.stderr


class LayeringCheck(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory()
        self.addCleanup(self.work.cleanup)

    def test_names_every_include_of_a_library_that_is_not_linked(self):
        build = os.path.join(self.work.name, "model")
        configure(build)
        code, lines, err = check(build)
        self.assertEqual(code, 1, err)
        self.assertEqual(lines[:-1], EXPECTED)

    def test_a_build_folder_without_a_code_model_gets_one_of_its_own(self):
        build = os.path.join(self.work.name, "first")
        configure(build, query=False)
        self.assertFalse(os.path.isdir(os.path.join(build, ".cmake", "api", "v1", "reply")))
        code, lines, err = check(build)
        self.assertEqual(code, 1, err)
        self.assertEqual(lines[:-1], EXPECTED)

    def test_passes_once_every_target_links_what_it_includes(self):
        build = os.path.join(self.work.name, "linked")
        configure(build, "-DFIXTURE_LINKED=ON")
        code, lines, err = check(build)
        self.assertEqual(code, 0, "\n".join(lines) + err)
        self.assertEqual(len(lines), 1)
        self.assertRegex(lines[0], r"^\d+ targets, \d+ includes of the project's headers")
        # The same tree against an order that places a library twice: the order cannot be read.
        layers = os.path.join(self.work.name, "layers.txt")
        with open(LAYERS, encoding="utf-8") as f:
            order = f.read()
        with open(layers, "w", encoding="utf-8") as f:
            f.write(order + "low\n")
        code, lines, err = check(build, layers)
        self.assertEqual(code, 2, "\n".join(lines))
        self.assertIn("low has a place already", err)

    def test_a_folder_that_is_no_build_folder_is_refused(self):
        code, lines, err = check(self.work.name)
        self.assertEqual(code, 2)
        self.assertIn("not a configured build folder", err)


if __name__ == "__main__":
    unittest.main()
