#!/usr/bin/python3
"""What a report over a table prints, from python3-dbfread and SQLite:

sorted TABLE: products above 20 by category, the dearest first (record
order breaks ties): "60 id|category|price|" per record, "70 sum|count|" after each
category, "110 sum|" at the end.

levels TABLE: by category and supplier: "71 sum|" after each supplier,
"70 largest|count|" of the category's supplier sums after each category,
"110 sum|" at the end.

memo TABLE: the words of product 87's description, one blank apart.
"""
import sqlite3
import sys

import dbfread

mode, path = sys.argv[1:3]
if mode == "memo":
    for r in dbfread.DBF(path, load=True, encoding="cp1252"):
        if r["ID"] == 87:
            print(" ".join(r["DESC"].split()))
    sys.exit(0)
db = sqlite3.connect(":memory:")
db.execute("CREATE TABLE t (seq INTEGER, id INTEGER, supplier INTEGER, category INTEGER, price REAL)")
db.executemany("INSERT INTO t VALUES (?, ?, ?, ?, ?)",
               [(seq, r["PRODUCTID"], r["SUPPLIERID"], r["CATEGORYID"], float(r["UNITPRICE"]))
                for seq, r in enumerate(dbfread.DBF(path, load=True))])


def numbers(*values):
    return "".join("%.2f|" % v for v in values)


if mode == "sorted":
    where = "price > 20"
    last = None
    for pid, category, price in db.execute(
            "SELECT id, category, price FROM t WHERE %s ORDER BY category, price DESC, seq" % where):
        if last is not None and category != last:
            print("70 " + numbers(*db.execute("SELECT sum(price), count(price) FROM t WHERE %s AND category = ?"
                                              % where, (last,)).fetchone()))
        last = category
        print("60 " + numbers(pid, category, price))
    print("70 " + numbers(*db.execute("SELECT sum(price), count(price) FROM t WHERE %s AND category = ?" % where,
                                      (last,)).fetchone()))
    print("110 " + numbers(*db.execute("SELECT sum(price) FROM t WHERE %s" % where).fetchone()))

if mode == "levels":
    sums = db.execute("SELECT category, supplier, sum(price) FROM t GROUP BY category, supplier "
                      "ORDER BY category, supplier").fetchall()
    for category in sorted({c for c, _, _ in sums}):
        mine = [s for c, _, s in sums if c == category]
        for s in mine:
            print("71 " + numbers(s))
        print("70 " + numbers(max(mine), len(mine)))
    print("110 " + numbers(*db.execute("SELECT sum(price) FROM t").fetchone()))
