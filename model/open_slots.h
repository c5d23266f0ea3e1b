#pragma once
// The walk over a model's open table slots that runs for every record of a
// pass.
#include "model/composite.h"

namespace kz {

// Calls f(slot index, slot) for each open slot in slot order; stops once
// it has met as many slots as AddTableSlot counted (walks them all when
// the count is not kept, as where slots are set directly).
template <class F>
void forEachOpenSlot(const CKzComposite& model, F&& f) {
    std::int32_t left = model.tableCount > 0 ? model.tableCount : kMaxTables;
    for (int i = 0; i < kMaxTables && left > 0; ++i) {
        if (TableSlot* t = model.tables[static_cast<std::size_t>(i)].get()) {
            --left;
            f(i, *t);
        }
    }
}

}  // namespace kz
