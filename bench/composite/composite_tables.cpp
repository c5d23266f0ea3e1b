/*
 * Builds the benchmark tables from arithmetic on the record number alone, so their contents are
 * the same in each run. The link fields of the master, the codes of the look-up table and the
 * index keys are all formatted by lookupKey, which is what makes every link find its record.
 * compositeTables writes the three files on its first call and hands out the same paths
 * afterwards.
 */
#include "bench/composite/composite_tables.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/run/scratch_folder.h"
#include "bench/support/dbf_table.h"
#include "xbase/index/ndx_bulk_writer.h"

namespace kz::bench {

namespace {

std::string number(std::uint32_t n) { return std::to_string(n); }

// Takes hundredths: 12345 gives "123.45" and 5 gives "0.05".
std::string amount(std::uint32_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u.%02u", n / 100, n % 100);
    return buf;
}

}  // namespace

std::string lookupKey(std::uint32_t n) {
    char buf[16];
    // Zero padding gives exactly kKeyLength characters up to 9999999 and makes text order equal
    // number order.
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
        writeDbfTable(
            t.master,
            {{"ID", 'N', 8, 0}, {"SEQ", 'C', 8, 0}, {"RND", 'C', 8, 0}, {"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}},
            kMasterRecords, [](std::uint32_t r, std::vector<std::string>& v) {
                v[0] = number(r);
                // Ten records share a key: records 1 to 10 get key 0, record 11 gets key 1 and the
                // last gets 99999.
                v[1] = lookupKey((r - 1) / (kMasterRecords / kLookupRecords));
                v[2] = lookupKey(randomLinkOf(r));
                v[3] = names[r % 4];
                v[4] = amount(r * 37 % 1000000);
            });
        writeDbfTable(t.lookup, {{"CODE", 'C', 8, 0}, {"LNAME", 'C', 20, 0}, {"PRICE", 'N', 8, 2}}, kLookupRecords,
                      [](std::uint32_t r, std::vector<std::string>& v) {
                          v[0] = lookupKey(r - 1);
                          v[1] = "Item " + number(r);
                          v[2] = amount(r * 13 % 100000);
                      });
        NdxKeys keys(kKeyLength);
        keys.reserve(kLookupRecords);
        // Record r holds key r - 1, matching the CODE written above.
        for (std::uint32_t r = 1; r <= kLookupRecords; ++r) keys.add(lookupKey(r - 1).c_str(), r);
        keys.sort(false);
        NdxLayout layout;
        layout.expression = "CODE";
        layout.keyLength = kKeyLength;
        std::string reason;
        // Without the index the look-up figures would mean nothing, so the program stops here.
        if (WriteNdxFile(t.index, layout, keys, &reason) != NdxWriteResult::Ok) {
            std::fprintf(stderr, "index not written: %s\n", reason.c_str());
            std::abort();
        }
        return t;
    }();
    return made;
}

}  // namespace kz::bench
