#!/usr/bin/python3
"""The rows of a record-style export as its reader reads them.

Usage: export_rows.py KIND FILE

KIND: csv, tab, semicolon (the csv module with that separator), fixed
(columns apart by blanks), dbf (dbfread), xls (xlrd). Each row whose
values after the first are numbers is printed on a line: the first value,
then the others with two decimals, joined by '|'. Rows of names are left
out.
"""
import csv
import sys


def number(v):
    return '%.2f' % float(str(v).replace(',', ''))


def rows(kind, path):
    if kind == 'dbf':
        from dbfread import DBF
        return [list(r.values()) for r in DBF(path)]
    if kind == 'xls':
        import xlrd
        sheet = xlrd.open_workbook(path).sheet_by_index(0)
        return [sheet.row_values(i) for i in range(sheet.nrows)]
    with open(path, newline='', encoding='cp1252') as f:
        if kind == 'fixed':
            out = []
            for line in f.read().splitlines():
                words = line.split()
                # The numbers are the last words; the first value is the rest.
                n = 0
                while n < len(words) and words[len(words) - 1 - n].replace('.', '').replace('-', '').isdigit():
                    n += 1
                if n and n < len(words):
                    out.append([' '.join(words[:len(words) - n])] + words[len(words) - n:])
            return out
        return list(csv.reader(f, delimiter={'csv': ',', 'tab': '\t', 'semicolon': ';'}[kind]))


def main():
    for row in rows(sys.argv[1], sys.argv[2]):
        try:
            values = [str(row[0]).strip()] + [number(v) for v in row[1:]]
        except ValueError:
            continue
        print('|'.join(values))


if __name__ == '__main__':
    main()
