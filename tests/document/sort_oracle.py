#!/usr/bin/python3
"""Record numbers of a table's records in the order of an ORDER BY clause.

Usage: sort_oracle.py TABLE ORDER-BY

The table is read by dbfread and loaded into an in-memory SQLite database
(column recno holds the record number; deleted records are left out, dates
are ISO texts, logicals 0/1, memo fields left out); the record number
breaks ties. Prints one record number a line.
"""
import sys

from group_oracle import load_table


def main():
    path, order = sys.argv[1], sys.argv[2]
    for (r,) in load_table(path).execute('select recno from t order by %s, recno' % order):
        print(r)


main()
