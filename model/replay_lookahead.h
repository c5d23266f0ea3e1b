#pragma once
// What a replay of the components file reads next. A sorted run reads its
// tables at random; a table engine told which record a table will read some
// records from now can have that record's bytes fetched ahead, instead of
// waiting for each record's memory in turn.
#include <cstddef>
#include <cstdint>

namespace kz {

class CKzComposite;
struct TableSlot;

// The record number the slot reads `ahead` records after the one being
// replayed, when the block of the components file read ahead holds it; 0
// otherwise (no replay, the block's end, a slot not in use, ahead 0).
std::uint32_t ReplayedRecordAhead(const CKzComposite& model, const TableSlot& slot, std::size_t ahead);

}  // namespace kz
