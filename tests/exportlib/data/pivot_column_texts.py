#!/usr/bin/env python3
"""Prints every text cell of the pivot sheet as openpyxl reads it: its
column's stored width, 1 when its font is bold (else 0), and its text,
tab-separated, one line a cell.
    pivot_column_texts.py FILE
"""
import sys

import openpyxl
from openpyxl.utils import get_column_letter

sheet = openpyxl.load_workbook(sys.argv[1])["Report Export PivotTable"]
for row in sheet.iter_rows():
    for c in row:
        if not isinstance(c.value, str):
            continue
        width = sheet.column_dimensions[get_column_letter(c.column)].width or 8.43
        print("%s\t%d\t%s" % (width, 1 if c.font.b else 0, c.value))
