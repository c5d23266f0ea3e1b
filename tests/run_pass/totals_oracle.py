#!/usr/bin/python3
"""Totals of a table's numeric field per run of equal group values (in record
order) and over the whole table, from python3-dbfread, SQLite and the
statistics module: count, sum, average, minimum, maximum, population
standard deviation and variance, one line each with four decimals."""
import itertools
import sqlite3
import statistics
import sys

import dbfread

path, group, value = sys.argv[1:4]
rows = [(r[group], None if r[value] is None else float(r[value])) for r in dbfread.DBF(path, load=True)]
db = sqlite3.connect(":memory:")
db.execute("CREATE TABLE t (seq INTEGER, grp TEXT, v REAL)")
runs = []
for seq, (key, items) in enumerate(itertools.groupby(rows, key=lambda r: r[0])):
    items = list(items)
    runs.append([v for _, v in items if v is not None])
    db.executemany("INSERT INTO t VALUES (?, ?, ?)", [(seq, str(key), v) for _, v in items])


def line(values, aggregate):
    count, total, avg, lo, hi = aggregate
    return "|".join("%.4f" % x for x in (count, total, avg, lo, hi, statistics.pstdev(values),
                                          statistics.pvariance(values))) + "|"


for seq, values in enumerate(runs):
    agg = db.execute("SELECT count(v), sum(v), avg(v), min(v), max(v) FROM t WHERE seq = ?", (seq,)).fetchone()
    print(line(values, agg))
print(line([v for _, v in rows if v is not None], db.execute("SELECT count(v), sum(v), avg(v), min(v), max(v) FROM t").fetchone()))
