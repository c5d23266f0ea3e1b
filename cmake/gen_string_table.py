#!/usr/bin/env python3
"""Compiles the string-table files of resources/strings into a C++ source.

Each line of a table file is `<id><TAB><text>`; blank lines and lines that
begin with '#' are skipped. Texts are written in UTF-8 in the repository and
stored in the program as Windows-1252 bytes, the system's own text. In a text,
\\n, \\t and \\\\ stand for a line end, a tab and a backslash. An id given twice,
in one file or in two, stops the build.
"""
import sys


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == '\\' and i + 1 < len(text):
            nxt = text[i + 1]
            out.append({'n': '\n', 't': '\t', '\\': '\\'}.get(nxt, '\\' + nxt))
            i += 2
            continue
        out.append(c)
        i += 1
    return ''.join(out)


def c_literal(data):
    parts = []
    for b in data:
        if b in (0x22, 0x5C) or b < 0x20 or b >= 0x7F or b == 0x3F:
            parts.append('\\%03o' % b)
        else:
            parts.append(chr(b))
    return '"' + ''.join(parts) + '"'


def main():
    out_path, inputs = sys.argv[1], sys.argv[2:]
    entries = {}
    for path in inputs:
        with open(path, encoding='utf-8') as f:
            for lineno, line in enumerate(f, 1):
                line = line.rstrip('\n')
                if not line.strip() or line.startswith('#'):
                    continue
                if '\t' not in line:
                    sys.exit('%s:%d: expected <id><TAB><text>' % (path, lineno))
                key, text = line.split('\t', 1)
                ident = int(key)
                if ident in entries:
                    sys.exit('%s:%d: id %d is already %s' % (path, lineno, ident, entries[ident][1]))
                entries[ident] = (unescape(text).encode('cp1252'), '%s:%d' % (path, lineno))
    with open(out_path, 'w', encoding='ascii') as out:
        out.write('// Generated from resources/strings/*.txt; do not edit.\n')
        out.write('#include "platform/strings/string_table_data.h"\n\n')
        out.write('namespace kz {\n\nconst StringTableEntry kStringTable[] = {\n')
        for ident in sorted(entries):
            data = entries[ident][0]
            out.write('    {%d, %s, %d},\n' % (ident, c_literal(data), len(data)))
        out.write('};\n\nconst unsigned kStringTableSize = %d;\n\n}  // namespace kz\n' % len(entries))


if __name__ == '__main__':
    main()
