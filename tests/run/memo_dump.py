#!/usr/bin/env python3
"""Writes the memos of a table as python3-dbfread reads them, for the wrap
tests: each non-empty memo as a 4-byte little-endian length and its bytes.

    memo_dump.py <table> <field> <out>
"""
import struct
import sys

import dbfread

table, field, out = sys.argv[1], sys.argv[2], sys.argv[3]
with open(out, "wb") as f:
    for record in dbfread.DBF(table, encoding="latin1", char_decode_errors="strict"):
        text = record[field]
        if text:
            data = text.encode("latin1")
            f.write(struct.pack("<I", len(data)) + data)
