#!/usr/bin/python3
"""Memo texts of xBase tables as a report prints them, from dbfread's raw memos.

Usage: memo_oracle.py OUTFILE TABLE...

For every record (deleted ones too) and every memo field writes
    <table>\t<record number>\t<field>\t<hex of the text>   (or - for no memo)

dbfread reads each memo's bytes (its block chain, length word or end mark);
this script then applies the printing rules independently:
- the text ends at a NUL or an end-of-file mark (0x1A);
- a blank, soft return, line feed (0x20 0x8D 0x0A) is one blank;
- a soft return with its line feed, a line feed, LF CR and CR LF are line ends,
  except that CR LF is a hard return (the default MemoEd setting);
- a lone CR and other control characters go, a tab is a blank;
- one line end joins its lines with a blank, a run of n (n >= 2) gives n
  line ends; a hard return is a line end of its own; line ends at the very end
  leave one fewer;
- bytes from 128 are OEM (code page 437) shown as ANSI (1252); one with no
  ANSI character of its own (shown by a best-fit letter) is written as __.
dBASE IV memo blocks: dbfread counts the block's 8-byte header in the text
length, so its last 8 bytes are not text.
"""
import struct
import sys

from dbfread import DBF
from dbfread.field_parser import FieldParser

NL, HARD = object(), object()


class MemoOnly(FieldParser):
    def parse(self, field, data):
        if field.type != 'M':
            return None
        index = self._parse_memo_index(data)
        return self.get_memo(index) if index > 0 else None


def oem_to_ansi(b):
    ch = bytes([b]).decode('cp437')
    try:
        return ch.encode('cp1252')[0]
    except UnicodeEncodeError:
        return None


def tokens(raw):
    end = len(raw)
    for stop in (b'\0', b'\x1a'):
        at = raw.find(stop)
        if at >= 0:
            end = min(end, at)
    raw = raw[:end]
    i = 0
    while i < len(raw):
        b = raw[i]
        two = raw[i:i + 2]
        if raw[i:i + 3] == b' \x8d\n':
            yield 0x20
            i += 3
        elif two == b'\x8d\n':
            yield NL
            i += 2
        elif two == b'\r\n':
            yield HARD
            i += 2
        elif two == b'\n\r':
            yield NL
            i += 2
        elif b == 10 or b == 0x8D:
            yield NL
            i += 1
        elif b == 9:
            yield 0x20
            i += 1
        elif b < 32:
            i += 1
        else:
            yield b if b < 128 else oem_to_ansi(b)
            i += 1


UNMAPPED = 0x100


def printed(raw):
    out = []
    pending = 0
    for t in tokens(raw):
        if t is NL:
            pending += 1
            continue
        if t is HARD:
            out += [10] * max(pending - 1, 0) + [10]
        else:
            out += [32] if pending == 1 else [10] * pending
            out.append(UNMAPPED if t is None else t)
        pending = 0
    out += [10] * max(pending - 1, 0)
    return ''.join('__' if b == UNMAPPED else '%02x' % b for b in out)


def main():
    out = open(sys.argv[1], 'w')
    for path in sys.argv[2:]:
        table = DBF(path, parserclass=MemoOnly, encoding='latin-1')
        dbase4 = (table.header.dbversion & 0x8F) == 0x8B
        memos = [f.name for f in table.fields if f.type == 'M']
        live, gone = iter(table), iter(table.deleted)
        with open(path, 'rb') as f:
            head = f.read(12)
            count, header_length, record_length = struct.unpack('<IHH', head[4:12])
            for n in range(count):
                f.seek(header_length + n * record_length)
                record = next(gone if f.read(1) == b'*' else live)
                for name in memos:
                    raw = record[name]
                    if raw is None:
                        text = '-'
                    else:
                        if dbase4:
                            raw = raw[:-8]
                        text = printed(raw)
                    out.write('%s\t%d\t%s\t%s\n' % (path, n + 1, name, text))


main()
