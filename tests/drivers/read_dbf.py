# Reads a dBASE table with python3-dbfread and prints its field descriptors,
# then each record's values (repr), one record a line.
import sys
from dbfread import DBF

table = DBF(sys.argv[1], encoding="latin-1", char_decode_errors="strict")
for f in table.fields:
    print(f.name, f.type, f.length, f.decimal_count)
for record in table:
    print(repr(list(record.values())))
