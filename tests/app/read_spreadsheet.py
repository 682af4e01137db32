#!/usr/bin/python3
"""Reads a table as the programs a person opens it with do and prints it as
JSON: {"rows": [[cell text, ...], ...], "formulas": [formula, ...]}.

usage: read_spreadsheet.py FILE.csv     Python's csv module; the file must
                                        be valid UTF-8 (no formulas here)
       read_spreadsheet.py FILE.fods    a flat OpenDocument spreadsheet, as
                                        LibreOffice converted a CSV file:
                                        each cell's shown text, and the
                                        formula of every cell that has one
"""

import csv
import json
import sys
import xml.etree.ElementTree as ET

TABLE = "urn:oasis:names:tc:opendocument:xmlns:table:1.0"
TEXT = "urn:oasis:names:tc:opendocument:xmlns:text:1.0"


def csv_table(path):
    with open(path, encoding="utf-8", errors="strict", newline="") as f:
        return {"rows": list(csv.reader(f)), "formulas": []}


def paragraph_text(element):
    """The text of a text:p, with its runs of blanks (text:s) and tabs."""
    parts = [element.text or ""]
    for child in element:
        if child.tag == f"{{{TEXT}}}s":
            parts.append(" " * int(child.get(f"{{{TEXT}}}c", "1")))
        elif child.tag == f"{{{TEXT}}}tab":
            parts.append("\t")
        else:
            parts.append(paragraph_text(child))
        parts.append(child.tail or "")
    return "".join(parts)


def fods_table(path):
    rows, formulas = [], []
    for row in ET.parse(path).getroot().iter(f"{{{TABLE}}}table-row"):
        cells = []
        for cell in row:
            if cell.tag not in (f"{{{TABLE}}}table-cell", f"{{{TABLE}}}covered-table-cell"):
                continue
            formula = cell.get(f"{{{TABLE}}}formula")
            if formula is not None:
                formulas.append(formula)
            text = "\n".join(paragraph_text(p) for p in cell.findall(f"{{{TEXT}}}p"))
            # Runs of empty cells are written once with a count.
            cells += [text] * min(int(cell.get(f"{{{TABLE}}}number-columns-repeated", "1")), 64)
        while cells and cells[-1] == "":
            cells.pop()
        if cells:
            rows.append(cells)
    return {"rows": rows, "formulas": formulas}


def main(path):
    table = fods_table(path) if path.endswith(".fods") else csv_table(path)
    json.dump(table, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
