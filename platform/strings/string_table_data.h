#pragma once
// The compiled string table: ids in ascending order, texts as Windows-1252
// bytes. Generated from resources/strings by cmake/gen_string_table.py.

namespace kz {

struct StringTableEntry {
    unsigned id;
    const char* text;
    unsigned length;
};

extern const StringTableEntry kStringTable[];
extern const unsigned kStringTableSize;

}  // namespace kz
