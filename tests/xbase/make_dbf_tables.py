#!/usr/bin/python3
"""Writes tables with memos through python3-dbf (an independent writer).

Usage: make_dbf_tables.py FOLDER

Writes db3.dbf (dBASE III with .dbt), clp.dbf (Clipper), fp.dbf (FoxPro
with .fpt) and vfp.dbf (Visual FoxPro, with nullable fields and the binary
types). Every table has a deleted record, blank values and memos.
Also writes nulls.dbf (Visual FoxPro) with null values: its nullable
fields come first, so the writer's bit numbers (the field's position) are
the format's (the count of nullable fields before it).
"""
import datetime
import os
import sys

import dbf

FOLDER = sys.argv[1]

COMMON = [
    ('Apple pie', 12, 3.5, datetime.date(1999, 12, 31), True, 'A memo\r\nwith two lines'),
    ('', None, None, None, None, ''),
    ('Zebra \u00e9', -7, -0.25, datetime.date(2000, 2, 29), False, 'x' * 700),
    ('Gone', 1, 1.0, datetime.date(1600, 3, 1), True, 'deleted memo'),
]


def make(name, kind, spec, rows, delete_row=3):
    path = os.path.join(FOLDER, name)
    table = dbf.Table(path, spec, dbf_type=kind, codepage='cp1252')
    table.open(dbf.READ_WRITE)
    for row in rows:
        table.append(row)
    dbf.delete(table[delete_row])
    table.close()


make('db3.dbf', 'db3', 'name C(20); qty N(5,0); price N(8,2); when D; ok L; notes M', COMMON)
make('clp.dbf', 'clp', 'name C(20); qty N(5,0); price N(8,2); when D; ok L; notes M', COMMON)
make('fp.dbf', 'fp', 'name C(20); qty N(5,0); price F(8,2); when D; ok L; notes M', COMMON)

vfp_rows = []
for name, qty, price, when, ok, notes in COMMON:
    stamp = datetime.datetime(2001, 5, 6, 7, 8, 9) if qty else None
    vfp_rows.append((name, qty or 0, price, when, ok, notes, qty or 0, (price or 0) * 2, price, stamp))
make('vfp.dbf', 'vfp',
     'name C(20); qty N(5,0) NULL; price N(8,2) NULL; when D NULL; ok L; notes M; '
     'cnt I; dbl B; cur Y NULL; stamp T NULL', vfp_rows)

N = dbf.Null
make('nulls.dbf', 'vfp',
     'a C(5) NULL; b N(5,1) NULL; c D NULL; d L NULL; e T NULL; f Y NULL; g I; h C(3)', [
         ('abc', 1.5, datetime.date(2020, 1, 2), True, datetime.datetime(2020, 1, 2, 3, 4, 5), 2.25, 7, 'x'),
         (N, N, N, N, N, N, 8, 'y'),
         ('q', N, datetime.date(1999, 1, 1), N, N, 1, 9, 'z'),
         ('gone', N, N, False, N, N, 10, 'w'),
     ])
