#!/usr/bin/python3
"""Independent decoding of xBase tables through dbfread's field parser.

Usage: dbf_oracle.py OUTFILE TABLE...

For each table (dBASE III/IV, FoxPro and Visual FoxPro; level-7 tables are
left out because dbfread reads only 32-byte descriptors) writes a section:

    == <table path>
    F <name> <type>          one line per field the engine gives an entry
    R <deleted 0/1> <v>...   one line per record (tab separated values)

Values: S:<hex bytes> text, N:<%.15g> number, D:YYYY-MM-DD date,
T:YYYY-MM-DD HH:MM:SS date-time, L:0/1 logical, M@<offset> memo position,
BLANK, INVALID, or ? where dbfread gives no opinion.
"""
import datetime
import io
import struct
import sys

from dbfread import DBF
from dbfread.field_parser import FieldParser

SKIPPED = set('GPW0')


def canon_number(v):
    if v is None:
        return 'BLANK'
    return 'N:%.15g' % float(v)


def memo_offset(table, parser, memofile, data):
    index = parser._parse_memo_index(data)
    if index <= 0:
        return 'M@0'
    if table.header.dbversion in (0x30, 0x31, 0x32, 0xF5):
        bs = memofile.header.blocksize if hasattr(memofile, 'header') else None
        if bs is None:
            return '?'
        if bs == 0:
            bs = 1
    elif (table.header.dbversion & 0x8F) == 0x8B:
        # dBASE IV memo files keep their block size at offset 20 (dbfread
        # itself assumes 512).
        with open(memofile.filename, 'rb') as f:
            f.seek(20)
            bs = struct.unpack('<H', f.read(2))[0] or 512
    else:
        bs = 512
    return 'M@%d' % (index * bs)


def value(table, parser, memofile, field, data, vfp):
    t = field.type
    if t in 'CVQ':
        if t != 'C':
            return '?'
        text = data.split(b'\0', 1)[0].rstrip(b' ')
        return 'S:' + text.hex()
    if t in 'NF':
        text = data.split(b'\0', 1)[0].strip()
        if not text:
            return 'BLANK'
        try:
            v = parser.parse(field, data)
        except Exception:
            return '?'
        return canon_number(v)
    if t in 'IYB':
        if t == 'B' and not vfp:
            return None
        return canon_number(parser.parse(field, data))
    if t == 'D':
        if not data.strip(b' \0'):
            return 'BLANK'
        try:
            v = parser.parse(field, data)
        except Exception:
            return 'INVALID'
        if v is None:
            return 'INVALID'
        if v < datetime.date(1600, 3, 1) or v > datetime.date(2999, 12, 31):
            return 'INVALID'
        return 'D:' + v.isoformat()
    if t == 'T':
        day, msec = struct.unpack('<LL', data)
        if day == 0 and msec == 0:
            return 'BLANK'
        v = parser.parse(field, data)
        if v is None:
            return 'BLANK'
        secs = (msec + 1) // 1000
        v = datetime.datetime.combine(v.date(), datetime.time()) + datetime.timedelta(seconds=secs)
        return 'T:' + v.strftime('%Y-%m-%d %H:%M:%S')
    if t == 'L':
        v = parser.parse(field, data)
        return 'L:1' if v is True else 'L:0'
    if t == 'M':
        return memo_offset(table, parser, memofile, data)
    return '?'


def dump(path, real_out):
    out = io.StringIO()
    with open(path, 'rb') as f:
        head = f.read(32)
    if len(head) < 32 or head[0] in (0x04, 0x8C, 0x02):
        return
    table = DBF(path, load=False, ignore_missing_memofile=True, encoding='latin-1',
                char_decode_errors='replace')
    vfp = table.header.dbversion in (0x30, 0x31, 0x32)
    fields = [f for f in table.fields if f.type not in SKIPPED and not (f.type == 'B' and not vfp)]
    out.write('== %s\n' % path)
    for f in fields:
        # A descriptor's name is its first ten characters.
        out.write('F %s %s\n' % (f.name[:10], f.type))
    with open(path, 'rb') as infile, table._open_memofile() as memofile:
        parser = FieldParser(table, memofile)
        hl, rl, n = table.header.headerlen, table.header.recordlen, table.header.numrecords
        for i in range(n):
            infile.seek(hl + i * rl)
            rec = infile.read(rl)
            if len(rec) < rl:
                break
            vals = []
            pos = 1
            for f in table.fields:
                data = rec[pos:pos + f.length]
                pos += f.length
                if f in fields:
                    v = value(table, parser, memofile, f, data, vfp)
                    vals.append(v if v is not None else '?')
            out.write('R %d\t%s\n' % (1 if rec[:1] == b'*' else 0, '\t'.join(vals)))
    real_out.write(out.getvalue())


def main():
    with open(sys.argv[1], 'w', encoding='latin-1') as out:
        for path in sys.argv[2:]:
            try:
                dump(path, out)
            except Exception as e:  # dbfread cannot read it: no opinion
                out.write('== %s\nX %s\n' % (path, type(e).__name__))


if __name__ == '__main__':
    main()
