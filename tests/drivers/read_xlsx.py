# Reads an .xlsx workbook with openpyxl and prints, per sheet, its name and
# each row's cells as (type, value, number format), one row a line.
import sys
import openpyxl

book = openpyxl.load_workbook(sys.argv[1], read_only=True)
for sheet in book.worksheets:
    print(sheet.title)
    for row in sheet.iter_rows():
        print(repr([(c.data_type, c.value, c.number_format) for c in row if c.value is not None]))
