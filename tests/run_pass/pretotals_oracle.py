#!/usr/bin/python3
"""What a report of products with their category's total printed before
its records prints, from python3-dbfread and SQLite's GROUP BY.

Usage: pretotals_oracle.py MODE TABLE

Each category header prints "20 category|total|" (the sum of UNITPRICE
over the category), each record "60 id|price|percent of the total|",
each footer "70 count|", the summary "110 sum|". Modes order the groups:
bytotal (largest total first, the category breaking ties), bycategory
(category ascending) and table (the table's order: a group is each run of
one category). Records keep the table's order within their group.
"""
import sqlite3
import sys

import dbfread

mode, path = sys.argv[1:3]
db = sqlite3.connect(":memory:")
db.execute("CREATE TABLE t (seq INTEGER, id INTEGER, category INTEGER, price REAL)")
db.executemany("INSERT INTO t VALUES (?, ?, ?, ?)",
               [(seq, r["PRODUCTID"], r["CATEGORYID"], float(r["UNITPRICE"]))
                for seq, r in enumerate(dbfread.DBF(path, load=True))])
# A group is a run of one category in the order the mode reads the records.
db.execute("""CREATE TABLE g AS SELECT seq, category,
              sum(changed) OVER (ORDER BY seq) AS run FROM
              (SELECT seq, category, category IS NOT lag(category) OVER (ORDER BY seq) AS changed FROM t)""")
key = "g.run" if mode == "table" else "t.category"
order = {"bytotal": "s.total DESC, t.category", "bycategory": "t.category", "table": "g.run"}[mode]
rows = db.execute("""
    WITH s AS (SELECT %(key)s AS k, sum(t.price) AS total, count(*) AS n FROM t JOIN g USING (seq) GROUP BY k)
    SELECT %(key)s, t.category, s.total, s.n, t.id, t.price
    FROM t JOIN g USING (seq) JOIN s ON s.k = %(key)s ORDER BY %(order)s, t.seq""" % {"key": key, "order": order})


def numbers(*values):
    return "".join("%.2f|" % v for v in values)


last = None
for k, category, total, n, pid, price in rows:
    if k != last:
        if last is not None:
            print("70 " + numbers(count))
        print("20 " + numbers(category, total))
        last, count = k, n
    print("60 " + numbers(pid, price, price / total * 100))
print("70 " + numbers(count))
print("110 " + numbers(*db.execute("SELECT sum(price) FROM t").fetchone()))
