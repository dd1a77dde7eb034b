#!/usr/bin/env python3
"""Reads an .xlsx workbook and prints its sheets as JSON, for the report tests.

Output: {"sheets": [name, ...],
         "cells": {sheet: {"A1": {"type": t, "text": s}, ...}},
         "widths": {sheet: {column number: width}}}
where type is the cell's t attribute ("s" shared string, "inlineStr", "str", "n" for a number).
"""
import json
import posixpath
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {
    "m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
    "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "rel": "http://schemas.openxmlformats.org/package/2006/relationships",
}


def text_of(node):
    return "".join(t.text or "" for t in node.iter("{%s}t" % NS["m"]))


def main(path):
    with zipfile.ZipFile(path) as z:
        book = ET.fromstring(z.read("xl/workbook.xml"))
        rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
        targets = {r.get("Id"): r.get("Target") for r in rels.findall("rel:Relationship", NS)}
        shared = []
        if "xl/sharedStrings.xml" in z.namelist():
            sst = ET.fromstring(z.read("xl/sharedStrings.xml"))
            shared = [text_of(si) for si in sst.findall("m:si", NS)]
        out = {"sheets": [], "cells": {}, "widths": {}}
        for sheet in book.find("m:sheets", NS).findall("m:sheet", NS):
            name = sheet.get("name")
            target = targets[sheet.get("{%s}id" % NS["r"])]
            member = posixpath.normpath(posixpath.join("xl", target)) if not target.startswith("/") else target[1:]
            ws = ET.fromstring(z.read(member))
            cells = {}
            for c in ws.iter("{%s}c" % NS["m"]):
                t = c.get("t", "n")
                if t == "s":
                    text = shared[int(c.find("m:v", NS).text)]
                elif t == "inlineStr":
                    text = text_of(c.find("m:is", NS))
                else:
                    v = c.find("m:v", NS)
                    text = v.text if v is not None else ""
                cells[c.get("r")] = {"type": t, "text": text}
            widths = {}
            cols = ws.find("m:cols", NS)
            if cols is not None:
                for col in cols.findall("m:col", NS):
                    for n in range(int(col.get("min")), int(col.get("max")) + 1):
                        widths[str(n)] = float(col.get("width"))
            out["sheets"].append(name)
            out["cells"][name] = cells
            out["widths"][name] = widths
    json.dump(out, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main(sys.argv[1])
