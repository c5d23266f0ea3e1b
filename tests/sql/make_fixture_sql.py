#!/usr/bin/env python3
"""The order-entry fixture database as SQL that both SQLite and PostgreSQL
read: customers, employees, products, orders and order lines, a few
thousand rows with NULLs, dates, timestamps with fractions, decimals and
long texts. The rows come from a fixed seed, so every run makes the same
database. Usage: make_fixture_sql.py sqlite|postgresql"""
import random
import sys

dialect = sys.argv[1] if len(sys.argv) > 1 else "sqlite"
boolean = "BOOLEAN"
rng = random.Random(45)
out = []
w = out.append


def q(text):
    return "NULL" if text is None else "'" + text.replace("'", "''") + "'"


def date(y, m, d):
    return "%04d-%02d-%02d" % (y, m, d)


w("CREATE TABLE customers (cust_id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, city VARCHAR(30),"
  " credit_limit NUMERIC(12,2), since DATE, notes TEXT);")
w("CREATE TABLE employees (emp_id INTEGER PRIMARY KEY, first_name VARCHAR(20), last_name VARCHAR(30),"
  " hired TIMESTAMP, shift_start TIME, salary NUMERIC(10,2), manager_id INTEGER);")
w("CREATE TABLE products (prod_id INTEGER PRIMARY KEY, title VARCHAR(60), price NUMERIC(9,2),"
  " weight DOUBLE PRECISION, discontinued %s);" % boolean)
w("CREATE TABLE orders (order_id INTEGER PRIMARY KEY, cust_id INTEGER, emp_id INTEGER, order_date DATE,"
  " shipped_at TIMESTAMP, total NUMERIC(12,2), memo VARCHAR(200));")
w("CREATE TABLE order_lines (order_id INTEGER, line_no SMALLINT, prod_id INTEGER, qty INTEGER,"
  " unit_price NUMERIC(9,2));")
w("BEGIN;")
cities = ["Springfield", "Riverton", "Lakeside", "O'Fallon", "Hill Valley", "Fairview", None]
words = ["alpha", "harbor", "maple", "granite", "copper", "willow", "summit", "quartz"]
for i in range(1, 501):
    notes = None if i % 13 == 0 else " ".join(rng.choice(words) for _ in range(rng.choice([3, 120])))
    since = None if i % 11 == 0 else date(rng.randint(1995, 2024), rng.randint(1, 12), rng.randint(1, 28))
    w("INSERT INTO customers VALUES (%d, %s, %s, %s, %s, %s);" % (
        i, q("Customer %03d %s" % (i, rng.choice(words).title())), q(cities[i % 7]),
        "NULL" if i % 17 == 0 else "%d.%02d" % (rng.randint(0, 99999), rng.randint(0, 99)), q(since), q(notes)))
for i in range(1, 51):
    frac = rng.choice(["", ".5", ".25", ".125"])
    hired = "%s %02d:%02d:%02d%s" % (date(rng.randint(2000, 2023), rng.randint(1, 12), rng.randint(1, 28)),
                                     rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59), frac)
    w("INSERT INTO employees VALUES (%d, %s, %s, %s, %s, %d.%02d, %s);" % (
        i, q(rng.choice(["Ann", "Bo", "Cy", "Di", "Ed"])), q(rng.choice(words).title()),
        q(None if i % 9 == 0 else hired), q("%02d:%02d:00" % (rng.randint(6, 20), rng.choice([0, 15, 30, 45]))),
        rng.randint(20000, 90000), rng.randint(0, 99), "NULL" if i <= 3 else str(rng.randint(1, 3))))
for i in range(1, 201):
    disc = rng.random() < 0.2
    w("INSERT INTO products VALUES (%d, %s, %d.%02d, %s, %s);" % (
        i, q("Product %d %s" % (i, rng.choice(words))), rng.randint(1, 999), rng.randint(0, 99),
        "NULL" if i % 10 == 0 else repr(round(rng.uniform(0.1, 50.0), 3)),
        ("TRUE" if disc else "FALSE") if dialect == "postgresql" else ("1" if disc else "0")))
line_count = 0
for i in range(1, 2001):
    y, m, d = rng.randint(2015, 2024), rng.randint(1, 12), rng.randint(1, 28)
    shipped = None if i % 6 == 0 else "%s %02d:%02d:%02d.%d" % (date(y, m, d), rng.randint(0, 23),
                                                                rng.randint(0, 59), rng.randint(0, 59), rng.randint(0, 9))
    w("INSERT INTO orders VALUES (%d, %d, %d, %s, %s, %d.%02d, %s);" % (
        i, rng.randint(1, 500), rng.randint(1, 50), q(date(y, m, d)), q(shipped), rng.randint(1, 20000),
        rng.randint(0, 99), q(None if i % 4 else "Deliver to the back door, ring twice")))
    for line in range(1, rng.randint(1, 4) + 1):
        w("INSERT INTO order_lines VALUES (%d, %d, %d, %d, %d.%02d);" % (
            i, line, rng.randint(1, 200), rng.randint(1, 50), rng.randint(1, 999), rng.randint(0, 99)))
        line_count += 1
w("COMMIT;")
print("\n".join(out))
