#!/usr/bin/python3
"""Writes a copy of a dBASE table with its live records ordered by two key
fields (the header and record bytes kept as they are), then prints the sums
of a value field per first key ("C|key|sum") and per both keys
("M|key|sub|sum"), from SQLite's GROUP BY over the table read with
python3-dbfread."""
import sqlite3
import sys

import dbfread

src, dst, key, sub, value = sys.argv[1:6]
raw = open(src, "rb").read()
count = int.from_bytes(raw[4:8], "little")
header = int.from_bytes(raw[8:10], "little")
size = int.from_bytes(raw[10:12], "little")
records = [raw[header + i * size : header + (i + 1) * size] for i in range(count)]
live = [r for r in records if r[:1] != b"*"]
rows = list(dbfread.DBF(src, load=True))
assert len(rows) == len(live)
order = sorted(range(len(rows)), key=lambda i: (rows[i][key], rows[i][sub], i))
with open(dst, "wb") as out:
    head = bytearray(raw[:header])
    head[4:8] = len(live).to_bytes(4, "little")
    out.write(head)
    for i in order:
        out.write(live[i])
    out.write(b"\x1a")
db = sqlite3.connect(":memory:")
db.execute("CREATE TABLE t (k REAL, s REAL, v REAL)")
db.executemany("INSERT INTO t VALUES (?, ?, ?)",
               [(r[key], r[sub], float(r[value])) for r in rows if r[value] is not None])
for k, total in db.execute("SELECT k, sum(v) FROM t GROUP BY k ORDER BY k"):
    print("C|%g|%.4f" % (k, total))
for k, s, total in db.execute("SELECT k, s, sum(v) FROM t GROUP BY k, s ORDER BY k, s"):
    print("M|%g|%g|%.4f" % (k, s, total))
