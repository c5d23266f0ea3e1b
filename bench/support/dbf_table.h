/*
 * Writes the table in one pass: both lengths are worked out from the columns first, because the
 * header stores them ahead of the data. One record buffer and one list of values are then reused
 * for all rows, numbered from 1 for the callback. A stream error aborts the process.
 */
#pragma once
// Generated dBASE III tables for the benchmarks: a header with the given
// columns, then count records, each filled by a callback with the field
// texts in column order (numbers right-aligned, texts left-aligned, cut to
// the column's width).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace kz::bench {

struct DbfColumn {
    const char* name;
    char type;
    int length;
    int decimals;
};

inline void writeDbfTable(const std::filesystem::path& path, const std::vector<DbfColumn>& columns, std::uint32_t count,
                          const std::function<void(std::uint32_t, std::vector<std::string>&)>& fill) {
    // Starts at 1 for the deletion flag that leads each record; a space there means the record is
    // not deleted.
    int recordLength = 1;
    for (const DbfColumn& c : columns) recordLength += c.length;
    std::string header(32, '\0');
    header[0] = 0x03;
    header[1] = 126;
    header[2] = 12;
    header[3] = 14;
    // Copied in host byte order, which matches the format's low-byte-first order on little-endian
    // machines.
    std::memcpy(&header[4], &count, 4);
    // Five columns give 32 + 160 + 1 = 193; the final 1 is the 0x0D that ends the descriptors.
    const int headerLength = 32 + 32 * static_cast<int>(columns.size()) + 1;
    header[8] = static_cast<char>(headerLength & 0xFF);
    header[9] = static_cast<char>(headerLength >> 8);
    header[10] = static_cast<char>(recordLength & 0xFF);
    header[11] = static_cast<char>(recordLength >> 8);
    for (const DbfColumn& c : columns) {
        std::string d(32, '\0');
        // The name may have at most 10 characters, so that a zero byte remains before the type at
        // offset 11.
        std::memcpy(&d[0], c.name, std::strlen(c.name));
        d[11] = c.type;
        d[16] = static_cast<char>(c.length);
        d[17] = static_cast<char>(c.decimals);
        header += d;
    }
    header += '\x0D';
    std::ofstream out(path, std::ios::binary);
    out << header;
    std::string record(static_cast<std::size_t>(recordLength), ' ');
    std::vector<std::string> values(columns.size());
    for (std::uint32_t r = 1; r <= count; ++r) {
        // values still holds the previous row's texts, so fill must set every element.
        fill(r, values);
        std::size_t at = 1;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const auto width = static_cast<std::size_t>(columns[i].length);
            const std::string& v = values[i];
            const std::size_t n = std::min(v.size(), width);
            // A number "42" in a width of 8 gets 6 spaces before it; other types start at the left
            // edge.
            const std::size_t pad = columns[i].type == 'N' ? width - n : 0;
            std::memset(&record[at], ' ', width);
            std::memcpy(&record[at + pad], v.data(), n);
            at += width;
        }
        out.write(record.data(), static_cast<std::streamsize>(record.size()));
    }
    out << '\x1A';
    if (!out) std::abort();
}

}  // namespace kz::bench
