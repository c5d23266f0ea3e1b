#pragma once
// Helpers of the index tests: walking an open index in index order, the
// independent reader of the Perl XBase module as an oracle, and small
// writers of index pages for the kinds that no program here writes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "xbase/index/index_engine.h"

namespace kz::test {

struct WalkedKey {
    std::string key;  // value form
    std::uint32_t recno;
};

// Seeks the first key in index order and steps to the end; the result code
// of the last step is left in `endResult` (9 at a clean end).
std::vector<WalkedKey> walkIndex(IndexEngine& engine, IndexHandle* handle, int* endResult = nullptr);
// The same keys handed to a visitor by one walk (WalkIndexKeys) instead of
// a step a key.
std::vector<WalkedKey> visitIndex(IndexEngine& engine, IndexHandle* handle, int* endResult = nullptr);
bool sameKeys(const std::vector<WalkedKey>& a, const std::vector<WalkedKey>& b);
// The same backwards from the last key.
std::vector<WalkedKey> walkIndexBackward(IndexEngine& engine, IndexHandle* handle, int* endResult = nullptr);

// Keys and record numbers as the Perl XBase::Index module lists them
// (type "C", "N" or "D"; tag empty for single-key files). Empty when the
// module fails; `ok` says whether it ran.
std::vector<std::pair<std::string, std::uint32_t>> perlIndexKeys(const std::string& path, const std::string& tag,
                                                                 const std::string& type, bool* ok = nullptr);

// A readable test-name part made of a fixture path and a tag: letters and
// digits kept, every other character an underscore.
std::string fixtureCaseName(const std::string& file, const std::string& tag);

// Little-endian and big-endian writers into a byte string.
void putLe16(std::string& s, std::size_t at, unsigned v);
void putLe32(std::string& s, std::size_t at, std::uint32_t v);
void putBe32(std::string& s, std::size_t at, std::uint32_t v);

}  // namespace kz::test

namespace kz::test {

// One key of a built index: its stored bytes and record number.
struct BuiltKey {
    std::string stored;
    std::uint32_t recno;
};

// A FoxPro IDX that is not compact: leaves of `perLeaf` keys under one
// interior root (or a single leaf), key expression "KEYEXPR".
std::string buildPlainIdx(const std::vector<BuiltKey>& keys, int keyLength, int perLeaf);
// A compact IDX made of one tag of a compound CDX file: the tag's header
// block in place of the file's own header (its pages stay where they are).
std::string compactIdxFromCdxTag(const std::string& cdx, std::uint32_t tagHeaderOffset);
// A single-key file whose header starts with the word 8410; type code 1
// character, 2 date, 3 integer, 5 double.
std::string buildSig8410(const std::vector<BuiltKey>& keys, int keyLength, int typeCode, int perLeaf);

}  // namespace kz::test

namespace kz::test {

// The raw bytes of one field of one record (1-based) of a dBASE table.
struct SmallTable {
    std::string bytes;
    std::size_t headerLength = 0, recordLength = 0, records = 0;
    std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> fields;  // name, offset, width
    std::string field(std::size_t recno, const std::string& name) const;
};
SmallTable readSmallTable(const std::string& path);

}  // namespace kz::test

namespace kz::test {

// An NSX file of one tag ("T") over two leaves under one interior root:
// leaf keys and the separator are stored forms; type code 8 numeric, 1024
// character.
std::string buildNsx(const std::vector<BuiltKey>& left, const BuiltKey& separator, const std::vector<BuiltKey>& right,
                     int keyLength, int typeCode, bool descending = false);

}  // namespace kz::test

namespace kz::test {

// A Clipper-layout NTX B-tree of the keys (in their stored order), bulk
// loaded with at most `perPage` keys a page; one key is lifted into the
// parent between two pages.
std::string buildNtx(const std::vector<BuiltKey>& keys, int keyLength, int perPage, bool descending);

}  // namespace kz::test
