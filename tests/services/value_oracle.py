#!/usr/bin/env python3
"""Python's texts of numbers and dates, the oracle of the value formatter.

    value_oracle.py numbers <count> <seed> <out>
        one line per value: the double in hex, format() with '.2f', ',.2f'
        and '.3E'
    value_oracle.py dates <count> <seed> <out>
        one line per day number (day 0 is 1 March 1600): the number, then the
        date as %m/%d/%Y, %d/%m/%y, %d-%b-%Y, "%B d, %Y", %Y-%m-%d, "d %B %y"

Run it with LC_ALL=C so that month names are the English ones.
"""
import datetime
import random
import sys


def numbers(count, seed, out):
    rnd = random.Random(seed)
    with open(out, "w") as f:
        for i in range(count):
            kind = i % 10
            if kind == 0:
                x = rnd.randint(-10**7, 10**7) / 8.0  # exact halves and quarters: ties
            elif kind == 1:
                x = round(rnd.uniform(-1e6, 1e6), rnd.randint(0, 4))
            else:
                x = rnd.uniform(-1.0, 1.0) * 10.0 ** rnd.randint(-12, 15)
            f.write("%s\t%s\t%s\t%s\n" % (x.hex(), format(x, ".2f"), format(x, ",.2f"), format(x, ".3E")))


def dates(count, seed, out):
    rnd = random.Random(seed)
    first = datetime.date(1600, 3, 1)
    days = [0, 1, 511279] + [rnd.randint(0, 511279) for _ in range(count - 3)]
    with open(out, "w") as f:
        for d in days:
            t = first + datetime.timedelta(days=d)
            f.write("\t".join([
                str(d),
                "%02d/%02d/%04d" % (t.month, t.day, t.year),
                "%02d/%02d/%02d" % (t.day, t.month, t.year % 100),
                "%02d-%s-%04d" % (t.day, t.strftime("%b"), t.year),
                "%s %d, %04d" % (t.strftime("%B"), t.day, t.year),
                "%04d-%02d-%02d" % (t.year, t.month, t.day),
                "%d %s %02d" % (t.day, t.strftime("%B"), t.year % 100),
            ]) + "\n")


if __name__ == "__main__":
    mode, count, seed, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    {"numbers": numbers, "dates": dates}[mode](count, seed, out)
