#!/usr/bin/python3
"""What a report over dbase_31 grouped by category in table order prints,
from python3-dbfread and SQLite: "60 id" per record, "70 id sum" after each
run of one category (its last product and its price sum)."""
import sqlite3
import sys

import dbfread

db = sqlite3.connect(":memory:")
db.execute("CREATE TABLE t (seq INTEGER, id INTEGER, category INTEGER, price REAL)")
db.executemany("INSERT INTO t VALUES (?, ?, ?, ?)",
               [(seq, r["PRODUCTID"], r["CATEGORYID"], float(r["UNITPRICE"]))
                for seq, r in enumerate(dbfread.DBF(sys.argv[1], load=True))])
rows = db.execute("""
    WITH starts AS (
        SELECT seq, id, price, category IS NOT LAG(category) OVER (ORDER BY seq) AS starts FROM t),
    runs AS (
        SELECT seq, id, price, SUM(starts) OVER (ORDER BY seq) AS run FROM starts)
    SELECT id, run, LEAD(run) OVER (ORDER BY seq) IS NOT run AS closes,
           SUM(price) OVER (PARTITION BY run) AS total
    FROM runs ORDER BY seq""").fetchall()
for pid, run, closes, total in rows:
    print("60 %d" % pid)
    if closes:
        print("70 %d %.2f" % (pid, total))
