# Reads a delimited export with Python's csv module and prints each row as
# the list of its values (repr), one row a line. The file's encoding is the
# third argument (Latin-1 when none is given).
import csv
import sys

path, delimiter = sys.argv[1], sys.argv[2]
encoding = sys.argv[3] if len(sys.argv) > 3 else "latin-1"
with open(path, newline="", encoding=encoding) as f:
    for row in csv.reader(f, delimiter=delimiter, strict=True):
        print(repr(row))
