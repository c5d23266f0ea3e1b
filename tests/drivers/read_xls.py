# Reads a BIFF8 workbook with xlrd (cell types and number formats) after
# checking its compound file with olefile, and prints per sheet its name and
# each row's cells as (type, value, format), one row a line.
import sys
import olefile
import xlrd

path = sys.argv[1]
ole = olefile.OleFileIO(path)
print("streams", ole.listdir())
ole.close()
book = xlrd.open_workbook(path, formatting_info=True)
for sheet in book.sheets():
    print(sheet.name, sheet.nrows, sheet.ncols)
    for r in range(min(sheet.nrows, 4)):
        cells = []
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
            value = cell.value
            if cell.ctype == xlrd.XL_CELL_DATE:
                value = xlrd.xldate.xldate_as_datetime(value, book.datemode).isoformat()
            cells.append((cell.ctype, value, fmt))
        print(repr(cells))
