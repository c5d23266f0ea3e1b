#pragma once
// Questions about the report's query answered without running it: whether
// it refers to a field, whether it uses totals and of which kind and level,
// whether a change to a field would break a query on running totals, and
// which fields a run must read for it. All are walks over the stored code.
#include <cstdint>
#include <span>

namespace kz {

class CKzComposite;
struct FieldEntry;

// QueryUsesRunningTotals: some referenced field is a pre-processed total.
bool QueryUsesRunningTotals(const CKzComposite& model, std::span<const std::uint8_t> code);
// QueryUsesNonRunningTotals: some referenced field is a total, or computed
// from totals, that is not pre-processed.
bool QueryUsesNonRunningTotals(const CKzComposite& model, std::span<const std::uint8_t> code);
// FieldIsOtherLevelTotal: the field is a pre-processed total (or computed
// from one) that leads to a total of another level than the lowest level
// of the pre-processed totals.
bool FieldIsOtherLevelTotal(const CKzComposite& model, std::int32_t fieldIndex);
// QueryUsesOtherLevelTotals: some referenced field is such a total.
bool QueryUsesOtherLevelTotals(const CKzComposite& model, std::span<const std::uint8_t> code);
// CheckRunningTotalQuery: whether the query refers to the field or to any
// field that depends on it (a change to it would make the query invalid).
// Leaves no work marks behind.
bool CheckRunningTotalQuery(CKzComposite& model, const FieldEntry& field, std::span<const std::uint8_t> code);
// MarkQueryFields: the fields the code refers to are marked used, so that
// a run reads and evaluates them.
void MarkQueryFields(CKzComposite& model, std::span<const std::uint8_t> code);

}  // namespace kz
