#!/usr/bin/python3
"""Per category of a table (ascending): the sum of a value field from SQLite's
GROUP BY, its average, and the population variance and standard deviation
from the statistics module; then the sum per category and sub-category.
Read with python3-dbfread; four decimals."""
import sqlite3
import statistics
import sys

import dbfread

path, category, sub, value = sys.argv[1:5]
rows = [(r[category], r[sub], float(r[value])) for r in dbfread.DBF(path, load=True) if r[value] is not None]
db = sqlite3.connect(":memory:")
db.execute("CREATE TABLE t (c REAL, s REAL, v REAL)")
db.executemany("INSERT INTO t VALUES (?, ?, ?)", rows)
for c, total, avg in db.execute("SELECT c, sum(v), avg(v) FROM t GROUP BY c ORDER BY c"):
    values = [v for k, _, v in rows if k == c]
    print("C|%g|%.4f|%.4f|%.4f|%.4f" % (c, total, avg, statistics.pvariance(values), statistics.pstdev(values)))
for c, s, total in db.execute("SELECT c, s, sum(v) FROM t GROUP BY c, s ORDER BY c, s"):
    print("M|%g|%g|%.4f" % (c, s, total))
