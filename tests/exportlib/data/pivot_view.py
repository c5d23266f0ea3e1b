#!/usr/bin/env python3
"""Prints how a workbook opens, as openpyxl reads it: the active cell and the
first visible cell (top left of the window, A1 when the view says none), then
every cell whose text (or date, as its format shows it) is wider than its
column, one "CELL text width" line each.
    pivot_view.py FILE
"""
import sys

import openpyxl
from openpyxl.utils import get_column_letter

sheet = openpyxl.load_workbook(sys.argv[1])["Report Export PivotTable"]
print(sheet.sheet_view.selection[0].activeCell, sheet.sheet_view.topLeftCell or "A1")
for row in sheet.iter_rows():
    for c in row:
        if c.value is None:
            continue
        if c.is_date:
            shown = c.value.strftime("%B %d, %Y")
        elif isinstance(c.value, float):
            shown = "%.10g" % c.value  # as the General format shows it
        else:
            shown = str(c.value)
        width = sheet.column_dimensions[get_column_letter(c.column)].width or 8.43
        if len(shown) > width:
            print(c.coordinate, shown, width)
