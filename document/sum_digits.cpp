/*
 * Both functions work without reading a record: the count comes from slot 0's stored number, and
 * the digits from dividing it down.
 */
#include "document/sum_digits.h"

#include "model/composite.h"
#include "model/table_slot.h"

namespace kz::doc {

std::optional<std::uint32_t> MasterRecordCount(const CKzComposite& model, bool sqlEdition) {
    const TableSlot* master = model.Slot(0);
    if (sqlEdition || !master) return std::nullopt;
    return master->recordCount;
}

int SumExtraDigits(std::optional<std::uint64_t> records) {
    constexpr int kUncountedDigits = 7;
    if (!records) return kUncountedDigits;
    int digits = 1;
    // 250 goes to 25, then 2, giving 3; zero records still give 1.
    for (std::uint64_t n = *records; n >= 10; n /= 10) ++digits;
    return digits;
}

}  // namespace kz::doc
