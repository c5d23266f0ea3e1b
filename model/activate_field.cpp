// Making a field readable in the middle of a pass: a memo text names a
// field the report does not use, so it (and what it depends on) gets a
// value buffer, the tables' current records are decoded again for just
// those fields, and the calculations among them are evaluated.
#include <new>
#include <vector>

#include "model/composite.h"

namespace kz {

EngineError CKzComposite::ActivateField(FieldEntry& target) {
    // The fields used so far are set aside (0x10) so that only the new ones
    // are decoded and evaluated.
    for (auto& fp : fields) {
        FieldEntry& e = *fp;
        e.fieldFlags &= ~static_cast<std::uint32_t>(kFfWorkMark);
        if (e.fieldFlags & kFfUsed) e.fieldFlags = (e.fieldFlags | kFfWorkMark) & ~static_cast<std::uint32_t>(kFfUsed);
    }
    target.fieldFlags |= kFfUsed;
    expressions().propagateUsedFields(*this);

    auto putBack = [&] {
        for (auto& fp : fields) {
            FieldEntry& e = *fp;
            if (e.fieldFlags & kFfWorkMark)
                e.fieldFlags = (e.fieldFlags | kFfUsed) & ~static_cast<std::uint32_t>(kFfWorkMark);
        }
        source_->fieldUseChanged();
    };

    std::vector<FieldEntry*> fresh;
    for (auto& fp : fields) {
        FieldEntry& e = *fp;
        if (!(e.fieldFlags & kFfUsed)) continue;
        if ((e.fieldFlags & kFfWorkMark) || e.isMemo()) {
            e.fieldFlags &= ~static_cast<std::uint32_t>(kFfUsed);  // for the moment
            continue;
        }
        if (e.isDuplicate()) {
            if (const FieldEntry* src = GetFieldEntry(e.sourceIndex); src && src != &e) e.value = src->value;
        } else if (!e.valueStore) {
            e.valueStore.reset(new (std::nothrow) std::uint8_t[GetFieldBufferSize(e)]());
            if (!e.valueStore) {
                for (FieldEntry* f : fresh) f->fieldFlags &= ~static_cast<std::uint32_t>(kFfUsed);
                e.fieldFlags &= ~static_cast<std::uint32_t>(kFfUsed);
                putBack();
                return EngineError::NoMemory;
            }
            e.value = e.valueStore.get();
        }
        if (e.tableSlot < kMaxTables)
            if (TableSlot* t = Slot(e.tableSlot)) t->state |= kStCacheNeeded;
        ClearFieldValue(e);
        fresh.push_back(&e);
    }

    // Every table's current record decoded again, for the new fields only;
    // the values kept as previous ones stay as they are.
    source_->fieldUseChanged();
    for (int i = 0; i < kMaxTables; ++i) {
        TableSlot* t = Slot(i);
        if (!t || !t->recordNumber) continue;
        if (t->state & kStCacheNeeded) source_->readRecordText(i);
        t->state |= kStNoKeepPrevious;
        source_->readRecord(*t);
    }

    // The new calculations, in the order of evaluation.
    auto evaluate = [&](FieldEntry* first) {
        std::size_t steps = 0;
        for (FieldEntry* e = first; e && steps <= fields.size(); e = e->evalNext, ++steps)
            if ((e->fieldFlags & (kFfCalculation | kFfUsed)) == (kFfCalculation | kFfUsed) && !e->isDuplicate())
                EvaluateCalculation(*e);
    };
    evaluate(chains.tableFreeChain);
    for (TableSlot* t = Slot(0); t; t = t->firstChild)
        evaluate(t->fieldChain >= 0 ? GetFieldEntry(t->fieldChain) : nullptr);
    // The record is being delivered: what is evaluated after the tables
    // sees the counter as it was before it.
    const bool lowered = run.deliveredRecords > 0;
    if (lowered) --run.deliveredRecords;
    evaluate(chains.afterTablesChain);
    if (lowered) ++run.deliveredRecords;

    putBack();
    return EngineError::Ok;
}

}  // namespace kz
