#!/usr/bin/env python3
"""Writes a program's header of named text ids from its string table.

    make_texts_header.py PROGRAM strings.tsv texts.h

Each line of the table is "id<TAB>name<TAB>text"; the header holds, in namespace PROGRAM::texts,
one `inline constexpr int name = id;` per line, with the text as a comment so that a reader sees
which text a name stands for. A name that is no C++ identifier, or that two lines share, and an id
that two lines share, stop the build. The header is rewritten only when its content changes.
"""

import os
import re
import sys

IDENTIFIER = re.compile(r"^k[A-Z0-9][A-Za-z0-9]*$")


def read_table(path):
    entries = []
    names = {}
    ids = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\r\n")
            if not line:
                continue
            fields = line.split("\t", 2)
            if len(fields) != 3:
                sys.exit(f"{path}:{number}: expected id<TAB>name<TAB>text")
            id_text, name, text = fields
            if not id_text.isdigit():
                sys.exit(f"{path}:{number}: id {id_text!r} is not a number")
            if not IDENTIFIER.match(name):
                sys.exit(f"{path}:{number}: name {name!r} is not of the form kName")
            if name in names:
                sys.exit(f"{path}:{number}: name {name} is already the name of line {names[name]}")
            if id_text in ids:
                sys.exit(f"{path}:{number}: id {id_text} is already the id of line {ids[id_text]}")
            names[name] = number
            ids[id_text] = number
            entries.append((int(id_text), name, text))
    return entries


def comment(text):
    text = text if len(text) <= 90 else text[:87] + "..."
    # A comment that ends in a backslash would swallow the next line.
    return text + " (end)" if text.endswith("\\") else text


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    program, table, header = sys.argv[1:]
    if not re.match(r"^[a-z_][a-z0-9_]*$", program):
        sys.exit(f"program {program!r} is no namespace name")
    lines = [
        f"// Made by the build from resources/{program}/strings.tsv: the ids of {program}'s texts by name.",
        "#pragma once",
        "",
        f"namespace {program}::texts {{",
        "",
    ]
    for id_number, name, text in sorted(read_table(table)):
        lines.append(f"inline constexpr int {name} = {id_number};  // {comment(text)}")
    lines += ["", f"}}  // namespace {program}::texts", ""]
    content = "\n".join(lines)
    try:
        with open(header, encoding="utf-8") as f:
            if f.read() == content:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(header) or ".", exist_ok=True)
    with open(header, "w", encoding="utf-8") as f:
        f.write(content)


if __name__ == "__main__":
    main()
