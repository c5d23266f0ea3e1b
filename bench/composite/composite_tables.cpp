#include "bench/composite/composite_tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "bench/run/scratch_folder.h"
#include "xbase/index/ndx_bulk_writer.h"

namespace kz::bench {

namespace {

struct Column {
    const char* name;
    char type;
    int length;
    int decimals;
};

// A dBASE III table of count records, each filled by fill(record number,
// the field texts in order).
void writeTable(const std::filesystem::path& path, const std::vector<Column>& columns, std::uint32_t count,
                const std::function<void(std::uint32_t, std::vector<std::string>&)>& fill) {
    int recordLength = 1;
    for (const Column& c : columns) recordLength += c.length;
    std::string header(32, '\0');
    header[0] = 0x03;
    header[1] = 126;
    header[2] = 12;
    header[3] = 14;
    std::memcpy(&header[4], &count, 4);
    const int headerLength = 32 + 32 * static_cast<int>(columns.size()) + 1;
    header[8] = static_cast<char>(headerLength & 0xFF);
    header[9] = static_cast<char>(headerLength >> 8);
    header[10] = static_cast<char>(recordLength & 0xFF);
    header[11] = static_cast<char>(recordLength >> 8);
    for (const Column& c : columns) {
        std::string d(32, '\0');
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
        fill(r, values);
        std::size_t at = 1;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const auto width = static_cast<std::size_t>(columns[i].length);
            const std::string& v = values[i];
            const std::size_t n = std::min(v.size(), width);
            // Numbers are right-aligned, texts left-aligned.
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

std::string number(std::uint32_t n) { return std::to_string(n); }

std::string amount(std::uint32_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%02u", n / 100, n % 100);
    return buf;
}

}  // namespace

std::string lookupKey(std::uint32_t n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "K%07u", n);
    return buf;
}

std::uint32_t randomLinkOf(std::uint32_t record) {
    // A multiplicative hash: every key comes up about ten times, in no order.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(record) * 2654435761u) >> 7) % kLookupRecords;
}

const CompositeTables& compositeTables() {
    static const CompositeTables made = [] {
        const std::filesystem::path dir = makeScratchFolder("composite");
        CompositeTables t{dir / "M.DBF", dir / "L.DBF", dir / "L.NDX"};
        static const char* const names[] = {"Anderson, Mary", "Johnson, Paul", "Smith, Ann", "Peterson, Carl"};
        writeTable(
            t.master,
            {{"ID", 'N', 8, 0}, {"SEQ", 'C', 8, 0}, {"RND", 'C', 8, 0}, {"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}},
            kMasterRecords, [](std::uint32_t r, std::vector<std::string>& v) {
                v[0] = number(r);
                v[1] = lookupKey((r - 1) / (kMasterRecords / kLookupRecords));
                v[2] = lookupKey(randomLinkOf(r));
                v[3] = names[r % 4];
                v[4] = amount(r * 37 % 1000000);
            });
        writeTable(t.lookup, {{"CODE", 'C', 8, 0}, {"LNAME", 'C', 20, 0}, {"PRICE", 'N', 8, 2}}, kLookupRecords,
                   [](std::uint32_t r, std::vector<std::string>& v) {
                       v[0] = lookupKey(r - 1);
                       v[1] = "Item " + number(r);
                       v[2] = amount(r * 13 % 100000);
                   });
        NdxKeys keys(kKeyLength);
        keys.reserve(kLookupRecords);
        for (std::uint32_t r = 1; r <= kLookupRecords; ++r) keys.add(lookupKey(r - 1).c_str(), r);
        keys.sort(false);
        NdxLayout layout;
        layout.expression = "CODE";
        layout.keyLength = kKeyLength;
        std::string reason;
        if (WriteNdxFile(t.index, layout, keys, &reason) != NdxWriteResult::Ok) {
            std::fprintf(stderr, "index not written: %s\n", reason.c_str());
            std::abort();
        }
        return t;
    }();
    return made;
}

}  // namespace kz::bench
