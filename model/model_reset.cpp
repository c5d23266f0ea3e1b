// The record model's housekeeping around passes: every table unread at the
// start of a pass, the pass files back at their start.
#include "model/composite.h"

namespace kz {

void CKzComposite::ResetTablePositions() {
    engine.recordsRead = 0;
    run.deliveredRecords = 0;
    scan.firstRecordDone = false;
    scan.continuing = false;
    constexpr std::uint32_t kKept = kStCacheRecord | kStFoxIndex | kStCacheNeeded | kStTextKeys;
    for (int i = 0; i < kMaxTables; ++i) {
        TableSlot* t = Slot(i);
        if (!t) continue;
        t->state &= kKept;
        t->fileFlags |= kSfReplayChanged;
        if (i > 0) t->recordNumber = 0;
    }
    scan.currentTable = Slot(0);
    scan.lastTable = nullptr;
}

bool CKzComposite::RewindPassFiles() {
    bool ok = true;
    if (totals.file.isOpen() && !totals.file.seek(0)) ok = false;
    if (delivery.componentsReader.isOpen() && !delivery.componentsReader.seek(0)) ok = false;
    return ok;
}

}  // namespace kz
