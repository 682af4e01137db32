#!/usr/bin/python3
"""Checks the production folders against the layer table of
docs/architecture.md: every `#include "folder/..."` and every library that
a folder's CMakeLists.txt links must name a folder its row may use.

usage: layers_test.py SOURCE_DIR"""
import pathlib
import re
import sys

ROW = re.compile(r"^\|\s*`([a-z]+)/`\s*\|[^|]*\|([^|]*)\|\s*$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z]+)/', re.M)
TARGET = re.compile(r"\badd_(?:library|executable)\(\s*([\w-]+)")
LINK = re.compile(r"\btarget_link_libraries\(\s*([\w-]+)([^)]*)\)", re.S)
OUR_TARGET = re.compile(r"\bpellitrane[\w-]*")


def layer_table(doc):
    """{folder: set of folders it may use} from the table's rows."""
    table = {}
    for line in doc.splitlines():
        row = ROW.match(line)
        if row:
            table[row.group(1)] = set(re.findall(r"`([a-z]+)`", row.group(2)))
    return table


def include_faults(root, table):
    faults = []
    for folder, allowed in table.items():
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".cpp", ".h") or not path.is_file():
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for match in INCLUDE.finditer(text):
                used = match.group(1)
                if used != folder and used not in allowed and (used in table or used == "tests"):
                    line = text.count("\n", 0, match.start()) + 1
                    faults.append(f"{path.relative_to(root)}:{line}: {folder}/ includes {used}/")
    return faults


def link_faults(root, table):
    lists = {folder: (root / folder / "CMakeLists.txt") for folder in table}
    texts = {folder: path.read_text() for folder, path in lists.items() if path.is_file()}
    owner = {}
    for folder, text in texts.items():
        for target in TARGET.findall(text):
            owner[target] = folder
    faults = []
    for folder, text in texts.items():
        for target, libraries in LINK.findall(text):
            if owner.get(target) != folder:
                continue
            for library in OUR_TARGET.findall(libraries):
                used = owner.get(library)
                if used is None:
                    faults.append(f"{folder}/CMakeLists.txt: {target} links {library}, "
                                  "which no folder of the table defines")
                elif used != folder and used not in table[folder]:
                    faults.append(f"{folder}/CMakeLists.txt: {target} links {library} of {used}/")
    return faults, owner


def main():
    root = pathlib.Path(sys.argv[1])
    table = layer_table((root / "docs" / "architecture.md").read_text())
    missing = sorted(p.name for p in root.iterdir()
                     if (p / "CMakeLists.txt").is_file() and any(p.glob("*.cpp"))
                     and p.name not in table and p.name not in ("tests", "bench", "fuzz", "tools"))
    faults = [f"{name}/ has no row in the layer table" for name in missing]
    unknown = sorted({u for uses in table.values() for u in uses} - set(table))
    faults += [f"the layer table names {name}, which has no row" for name in unknown]
    # The table itself must point down: a folder may use only rows above it.
    order = list(table)
    for index, folder in enumerate(order):
        for used in table[folder] & set(order):
            if order.index(used) >= index:
                faults.append(f"the layer table lets {folder}/ use {used}/, which is not above it")
    faults += include_faults(root, table)
    links, owner = link_faults(root, table)
    faults += links
    if not owner:
        faults.append("no library of the table's folders was found")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
