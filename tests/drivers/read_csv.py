# Reads a delimited export with Python's csv module and prints each row as
# the list of its values (repr), one row a line.
import csv
import sys

path, delimiter = sys.argv[1], sys.argv[2]
with open(path, newline="", encoding="latin-1") as f:
    for row in csv.reader(f, delimiter=delimiter, strict=True):
        print(repr(row))
