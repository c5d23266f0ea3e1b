#!/usr/bin/python3
"""The composite records a relation set should give, from sqlite3.

Usage: scan_oracle.py FOLDER SQL TABLE...

Loads each table (FOLDER/TABLE.DBF, read by dbfread) into an in-memory
sqlite3 database as a table of its own name with the table's fields and
RN, the record number (deleted records are left out), runs SQL and prints
each row with its values separated by '|': NULL and blank as nothing,
numbers as Python writes them, texts without trailing blanks.
"""
import sqlite3
import struct
import sys

from dbfread import DBF
from dbfread.field_parser import FieldParser


class TolerantParser(FieldParser):
    """A number that dbfread refuses (blanks inside it, say) reads as no
    value, as the engine reads it."""

    def parseN(self, field, data):
        try:
            return FieldParser.parseN(self, field, data)
        except ValueError:
            return None


def record_numbers(path):
    with open(path, 'rb') as f:
        head = f.read(32)
        count, header_length, record_length = struct.unpack('<IHH', head[4:12])
        numbers = []
        for i in range(count):
            f.seek(header_length + i * record_length)
            flag = f.read(1)
            if flag != b'*':
                numbers.append(i + 1)
        return numbers


def main():
    folder, sql, tables = sys.argv[1], sys.argv[2], sys.argv[3:]
    db = sqlite3.connect(':memory:')
    for name in tables:
        path = '%s/%s.DBF' % (folder, name)
        table = DBF(path, parserclass=TolerantParser, char_decode_errors='replace',
                    ignore_missing_memofile=True)
        columns = ['RN'] + table.field_names
        db.execute('CREATE TABLE %s (%s)' % (name, ', '.join('"%s"' % c for c in columns)))
        rows = [[rn] + list(r.values()) for rn, r in zip(record_numbers(path), table.records)]
        db.executemany('INSERT INTO %s VALUES (%s)' % (name, ', '.join('?' * len(columns))), rows)
    for row in db.execute(sql):
        cells = []
        for v in row:
            if v is None:
                cells.append('')
            elif isinstance(v, str):
                cells.append(v.rstrip())
            else:
                cells.append(repr(v))
        print('|'.join(cells))


main()
