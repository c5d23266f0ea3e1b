#pragma once
// How wide a sum over a table must be: the instant report's totals and the
// wizard's take the summed field's digits and as many more as the master
// table's record count has, so that a sum over every record prints whole.
#include <cstdint>
#include <optional>

namespace kz {
class CKzComposite;
}  // namespace kz

namespace kz::doc {

// The master table's record count where its file says it; nothing for the
// SQL edition's data sources, which count their rows only as they read
// them, and when no master table is open.
std::optional<std::uint32_t> MasterRecordCount(const CKzComposite& model, bool sqlEdition);

// The integer digits a sum over that many records may have beyond those of
// the summed field: as many as the count has (1 for up to 9 records), and
// room for millions when the count is unknown.
int SumExtraDigits(std::optional<std::uint64_t> records);

}  // namespace kz::doc
