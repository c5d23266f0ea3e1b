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
    std::string key;      // value form
    std::uint32_t recno;
};

// Seeks the first key in index order and steps to the end; the result code
// of the last step is left in `endResult` (9 at a clean end).
std::vector<WalkedKey> walkIndex(IndexEngine& engine, IndexHandle* handle, int* endResult = nullptr);
// The same backwards from the last key.
std::vector<WalkedKey> walkIndexBackward(IndexEngine& engine, IndexHandle* handle, int* endResult = nullptr);

// Keys and record numbers as the Perl XBase::Index module lists them
// (type "C", "N" or "D"; tag empty for single-key files). Empty when the
// module fails; `ok` says whether it ran.
std::vector<std::pair<std::string, std::uint32_t>> perlIndexKeys(const std::string& path, const std::string& tag,
                                                                 const std::string& type, bool* ok = nullptr);

// Little-endian and big-endian writers into a byte string.
void putLe16(std::string& s, std::size_t at, unsigned v);
void putLe32(std::string& s, std::size_t at, std::uint32_t v);
void putBe32(std::string& s, std::size_t at, std::uint32_t v);

}  // namespace kz::test
