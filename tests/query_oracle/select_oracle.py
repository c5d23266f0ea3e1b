#!/usr/bin/python3
"""kzscan's selected record numbers against SQLite's for the same queries.

Usage: select_oracle.py KZSCAN FIXTURES-FOLDER

Each table is read by python3-dbfread into an in-memory SQLite table whose
rowid is the record number (deleted records left out, as the scan leaves
them out); each query runs as kzscan --where lines, early check on and off,
and as a WHERE clause. Text compares without regard to case (NOCASE, LIKE)
as the report's default comparison does; a number that does not read is a
blank, which compares as 0 (coalesce).
"""
import os
import sqlite3
import struct
import subprocess
import sys

TABLES = {
    "test": "xbase/harbour-core/tests/test.dbf",
    # (TEST3.dbf beside it names a memo file that is not there: the engine
    # refuses to open it, so its neighbour of large numbers stands in.)
    "test2": "xbase/openminigui/BASIC/Hmg_Error_2/test2.dbf",
    "enroll": "xbase/codebase/DATA/ENROLL.DBF",
}

# (table, kzscan --where lines, SQLite WHERE)
QUERIES = [
    ("test", ['STATE in "CA","NY"'], "STATE COLLATE NOCASE IN ('CA','NY')"),
    ("test", ["AGE range 30,40"], "AGE BETWEEN 30 AND 40"),
    ("test", ["AGE !range 30,40"], "AGE NOT BETWEEN 30 AND 40"),
    ("test", ['LAST = "S*"', "and SALARY > 100000"], "LAST LIKE 'S%' AND SALARY > 100000"),
    ("test", ['( STATE = "TX"', 'or STATE = "FL" )', "and MARRIED = true"],
     "(STATE COLLATE NOCASE = 'TX' OR STATE COLLATE NOCASE = 'FL') AND MARRIED = 1"),
    ("test", ["HIREDATE < {01/01/1990}"], "HIREDATE < '1990-01-01'"),
    ("test", ['FIRST !in "A*","B*","C*"', "or AGE <= 25"],
     "NOT (FIRST LIKE 'A%' OR FIRST LIKE 'B%' OR FIRST LIKE 'C%') OR AGE <= 25"),
    ("test", ['CITY = "springfield"', 'or CITY = "*ville"'], "CITY LIKE 'springfield' OR CITY LIKE '%ville'"),
    ("test", ['STATE in "CA","NY","TX","FL","WA","OR","IL","MA","AZ","NM"', "and AGE >= 30",
              'and LAST = "*a*"', "and SALARY range 50000,150000", "and MARRIED = false"],
     "STATE COLLATE NOCASE IN ('CA','NY','TX','FL','WA','OR','IL','MA','AZ','NM') AND AGE >= 30 "
     "AND LAST LIKE '%a%' AND SALARY BETWEEN 50000 AND 150000 AND MARRIED = 0"),
    ("test2", ["BIRMATRAH >= 12623567995"], "BIRMATRAH >= 12623567995"),
    ("test2", ["DRESMI range 2001300,2468799", "or ODETUT < 331548701"],
     "DRESMI BETWEEN 2001300 AND 2468799 OR ODETUT < 331548701"),
    ("enroll", ["MARK = 0"], "coalesce(MARK, 0) = 0"),
    ("enroll", ["MARK > 80"], "coalesce(MARK, 0) > 80"),
    ("enroll", ['C_CODE_TAG = "M*"', "or MARK range 60,70"],
     "C_CODE_TAG LIKE 'M%' OR coalesce(MARK, 0) BETWEEN 60 AND 70"),
]


def skip(why):
    print("skipped: " + why)
    sys.exit(1 if os.environ.get("KZ_REQUIRE_FIXTURES") == "1" else 77)


def undeleted_numbers(path):
    with open(path, "rb") as f:
        head = f.read(12)
        count, header, length = struct.unpack("<IHH", head[4:12])
        numbers = []
        for n in range(1, count + 1):
            f.seek(header + (n - 1) * length)
            flag = f.read(1)
            if flag != b"*":
                numbers.append(n)
        return numbers


def load(db, name, path, dbfread):
    class Parser(dbfread.FieldParser):
        def parseN(self, field, data):
            try:
                return super().parseN(field, data)
            except ValueError:
                return None  # a number that does not read is blank

        parseF = parseN

        def parseM(self, field, data):
            return None

    table = dbfread.DBF(path, load=False, parserclass=Parser, char_decode_errors="replace",
                        ignore_missing_memofile=True)
    names = [f.name for f in table.fields]
    db.execute("CREATE TABLE %s (%s)" % (name, ", ".join(names)))
    numbers = undeleted_numbers(path)
    rows = list(table.records)
    assert len(rows) == len(numbers), (len(rows), len(numbers))
    for n, r in zip(numbers, rows):
        values = [(v.isoformat() if hasattr(v, "isoformat") else v) for v in (r[k] for k in names)]
        db.execute("INSERT INTO %s (rowid, %s) VALUES (?, %s)" % (name, ", ".join(names), ", ".join("?" * len(names))),
                   [n] + values)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    kzscan, fixtures = sys.argv[1], sys.argv[2]
    if not os.path.isdir(fixtures):
        skip("the shared fixtures folder %s is absent" % fixtures)
    try:
        import dbfread
    except ImportError:
        skip("python3-dbfread is not installed")
    db = sqlite3.connect(":memory:")
    for name, rel in TABLES.items():
        load(db, name, os.path.join(fixtures, rel), dbfread)
    failures = 0
    for table, where, sql in QUERIES:
        expected = [r[0] for r in db.execute("SELECT rowid FROM %s WHERE %s ORDER BY rowid" % (table, sql))]
        for early in (True, False):
            args = [kzscan, "--records"] + ([] if early else ["--no-early"])
            for line in where:
                args += ["--where", line]
            args.append(os.path.join(fixtures, TABLES[table]))
            run = subprocess.run(args, capture_output=True, text=True, errors="replace")
            got = [int(x) for x in run.stdout.split()] if run.returncode == 0 else None
            if got != expected:
                failures += 1
                print("FAIL %s %s (early %s): kzscan %s, sqlite %d rows %s" %
                      (table, where, early, run.stderr.strip() if got is None else "%d rows %s" % (len(got), got[:12]),
                       len(expected), expected[:12]))
        print("ok   %-6s %3d rows  %s" % (table, len(expected), " ".join(where)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
