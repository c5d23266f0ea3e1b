#!/usr/bin/python3
"""Record numbers of a table's records in the order of an ORDER BY clause.

Usage: sort_oracle.py TABLE ORDER-BY

The table is read by dbfread and loaded into an in-memory SQLite database
(column recno holds the record number; deleted records are left out, dates
are ISO texts, logicals 0/1, memo fields left out); the record number
breaks ties. Prints one record number a line.
"""
import datetime
import sqlite3
import sys

from dbfread import DBF


def column(v):
    if isinstance(v, bool):
        return int(v)
    if isinstance(v, (datetime.date, datetime.datetime)):
        return v.isoformat()
    return v


def main():
    path, order = sys.argv[1], sys.argv[2]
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
    for (r,) in db.execute('select recno from t order by %s, recno' % order):
        print(r)


main()
