#pragma once
// The generated tables of the composite-record benchmarks, written once
// into the program's scratch folder: a master of 1,000,000 records whose
// link field SEQ rises with the record number (ten records a key) and whose
// field RND holds the same keys in random order, and a look-up table of
// 100,000 records with an NDX index on its key.
#include <cstdint>
#include <filesystem>
#include <string>

namespace kz::bench {

inline constexpr std::uint32_t kMasterRecords = 1000000;
inline constexpr std::uint32_t kLookupRecords = 100000;
inline constexpr int kKeyLength = 8;

struct CompositeTables {
    std::filesystem::path master;  // M.DBF: ID N8, SEQ C8, RND C8, NAME C20, AMOUNT N10.2
    std::filesystem::path lookup;  // L.DBF: CODE C8, LNAME C20, PRICE N8.2
    std::filesystem::path index;   // L.NDX on CODE
};

// The tables, made on first use.
const CompositeTables& compositeTables();
// The look-up key of a number below kLookupRecords ("K0012345").
std::string lookupKey(std::uint32_t n);
// The RND value of a master record (1-based), as the table holds it.
std::uint32_t randomLinkOf(std::uint32_t record);

}  // namespace kz::bench
