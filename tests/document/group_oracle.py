#!/usr/bin/python3
"""Rows of a SELECT over a table loaded into SQLite, one row a line.

Usage: group_oracle.py TABLE SELECT

The table is read by dbfread into an in-memory table t (column recno the
record number; deleted records left out; dates ISO texts, logicals 0/1,
memo fields left out). Values of a row are separated by tabs.
"""
import datetime
import decimal
import sqlite3
import sys

from dbfread import DBF


def column(v):
    if isinstance(v, bool):
        return int(v)
    if isinstance(v, decimal.Decimal):
        return float(v)
    if isinstance(v, (datetime.date, datetime.datetime)):
        return v.isoformat()
    return v


def load_table(path):
    """The table at path as table t of an in-memory SQLite database."""
    table = DBF(path, ignore_missing_memofile=True, char_decode_errors='replace')
    with open(path, 'rb') as f:
        data = f.read()
    hl, rl = table.header.headerlen, table.header.recordlen
    recnos = [i + 1 for i in range(table.header.numrecords) if data[hl + i * rl:hl + i * rl + 1] != b'*']
    names = [f.name for f in table.fields if f.type != 'M']
    db = sqlite3.connect(':memory:')
    db.execute('create table t (recno integer, %s)' % ', '.join('"%s"' % n for n in names))
    insert = 'insert into t values (%s)' % ', '.join('?' * (len(names) + 1))
    for recno, rec in zip(recnos, table.records):
        db.execute(insert, [recno] + [column(rec[n]) for n in names])
    return db


def main():
    path, select = sys.argv[1], sys.argv[2]
    for row in load_table(path).execute(select):
        print('\t'.join(str(v) for v in row))


if __name__ == '__main__':
    main()
