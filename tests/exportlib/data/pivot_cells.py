#!/usr/bin/env python3
"""Prints the cells of a one-row-field, one-column-field pivot table as
"row|column|value" lines, sorted, read by a real reader: openpyxl for a
workbook, the csv module for LibreOffice's CSV of it.
    pivot_cells.py FILE FIRST_COLUMN (1-based column of the pivot table)
"""
import csv
import sys

path, first = sys.argv[1], int(sys.argv[2]) - 1

if path.endswith(".csv"):
    with open(path, newline="", encoding="utf-8") as f:
        rows = [r for r in csv.reader(f)]
else:
    import openpyxl
    sheet = openpyxl.load_workbook(path)["Report Export PivotTable"]
    rows = [["" if v is None else v for v in r] for r in sheet.iter_rows(values_only=True)]


def cell(r, c):
    return rows[r][c] if r < len(rows) and c < len(rows[r]) else ""


def number(v):
    return float(v) if v not in ("", None) else None


heads = []
c = first + 1
while str(cell(1, c)) not in ("Grand Total", ""):
    heads.append(int(float(cell(1, c))))
    c += 1
out = []
r = 2
while str(cell(r, first)) not in ("Grand Total", ""):
    for i, month in enumerate(heads):
        v = number(cell(r, first + 1 + i))
        if v is not None:
            out.append("%s|%d|%.2f" % (str(cell(r, first)).strip(), month, v))
    r += 1
print("\n".join(sorted(out)))
