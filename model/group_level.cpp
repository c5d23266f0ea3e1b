// Group-level evaluation at a break: the engine has already read the first
// record of the next group when a group footer prints, so the values of the
// group's last record (the previous values) are swapped in, the level's
// chain is evaluated on them, and the buffers are swapped back.
#include <cstring>
#include <utility>
#include <vector>

#include "model/composite.h"

namespace kz {

namespace {

// Both bits are needed: a calculation can carry kKfPreTotal alone, and SwapInPreviousValues tests
// that case separately.
bool isPreprocessedTotal(const FieldEntry& e) {
    return (e.kindFlags & (kKfPreTotal | kKfTotal)) == (kKfPreTotal | kKfTotal);
}

// Slot 0 is left out, so only tables from slot 1 up are sought and read again.
bool isRelatedDataField(const FieldEntry& e) {
    return !(e.fieldFlags & (kFfCalculation | kFfUserDefined | kFfDuplicate)) && !e.isTotal() && e.tableSlot > 0 &&
           e.tableSlot < kMaxTables;
}

// Only the pointers and states change places, so a second call on the same entry restores it
// exactly.
void swapBuffers(FieldEntry& e) {
    std::swap(e.value, e.previous);
    std::swap(e.valueState, e.previousState);
}

}  // namespace

// Without two distinct buffers nothing is copied. A memo passes on its header only, and its
// previousState is not set here.
void CKzComposite::CopyValueToPrevious(FieldEntry& e) {
    if (!e.value || !e.previous || e.value == e.previous) return;
    if (e.isMemo()) {
        CopyMemoHeader(e.value, e.previous);
        return;
    }
    std::memcpy(e.previous, e.value, GetFieldBufferSize(e));
    e.previousState = e.valueState;
}

// The same call swaps in and swaps back, which works only if both calls choose the same entries;
// the caller must therefore pass the same outermostBreak each time.
void CKzComposite::SwapInPreviousValues(int outermostBreak) {
    std::vector<bool> swapped(fields.size(), false);
    // An entry can be reached by the field list and again by a table's chain; a second swap within
    // one call would undo the first.
    auto swapOnce = [&](FieldEntry& e) {
        const auto at = static_cast<std::size_t>(e.listIndex);
        if (e.listIndex >= 0 && at < swapped.size()) {
            if (swapped[at]) return;
            swapped[at] = true;
        }
        swapBuffers(e);
    };
    // A pre-processed total of a group at or inside the outermost break
    // (the printing passes that follow the totals keep the others current).
    const bool followsTotals = PreprocessedTotalsSorted();
    // With outermostBreak 1, totals of levels 1 and 2 qualify and level 0 keeps its current value.
    // When no group breaks the argument is kMaxGroups, and no total qualifies.
    auto breaksWith = [&](const FieldEntry* total) {
        return total && total->totalLevel >= outermostBreak && total->totalLevel < kMaxGroups;
    };
    for (auto& fp : fields) {
        FieldEntry& e = *fp;
        if (!(e.fieldFlags & kFfUsed) || e.isDuplicate() || !e.previous || !e.value) continue;
        if (!e.isUserDefined()) {
            swapOnce(e);
            continue;
        }
        if (!followsTotals) continue;
        if (isPreprocessedTotal(e)
                ? breaksWith(&e)
                : (e.fieldFlags & kFfCalculation) && (e.kindFlags & kKfPreTotal) && breaksWith(FollowToTotal(&e)))
            swapOnce(e);
    }
    // The tables' own calculations, down the first children of the tree.
    std::size_t guard = 0;
    for (TableSlot* t = Slot(0); t && guard < kMaxTables; t = t->firstChild, ++guard) {
        std::size_t steps = 0;
        for (FieldEntry* e = t->fieldChain >= 0 ? GetFieldEntry(t->fieldChain) : nullptr; e && steps <= fields.size();
             e = e->evalNext, ++steps) {
            if ((e->fieldFlags & (kFfUsed | kFfCalculation)) != (kFfUsed | kFfCalculation)) continue;
            if (e->isDuplicate() || (e->fieldFlags & kFfTotalDerived) || !e->previous || !e->value) continue;
            swapOnce(*e);
        }
    }
    // A duplicate shares its source's buffers: it follows the source's swap.
    for (auto& fp : fields) {
        FieldEntry& d = *fp;
        if (!d.isDuplicate() || d.isMemo() || !d.value || !d.previous) continue;
        const FieldEntry* src = GetFieldEntry(d.sourceIndex);
        // If the source went from buffers A/B to B/A, the duplicate still holds A/B, and this
        // crossed match shows that it must follow. If the source was not swapped, nothing matches
        // and the duplicate stays.
        if (src && d.value == src->previous && d.previous == src->value) swapBuffers(d);
    }
}

// Groups are tested from index 0, the outermost, so the first one breaking is the answer;
// kMaxGroups means none.
int CKzComposite::OutermostBreakingGroup() const {
    const ReportOrder order = Order();
    for (int g = 0; g < order.groupCount(); ++g)
        if (order.groups[static_cast<std::size_t>(g)].runState & 1) return g;
    return kMaxGroups;
}

EngineError CKzComposite::EvaluateGroupLevelFields(int level) {
    FieldEntry* first = nullptr;
    if (level == kClassReport)
        first = chains.reportChain;
    else if (level == kClassAfterTables)
        first = chains.pageChain;
    else if (level >= 0 && level < kMaxGroups)
        first = chains.levelChains[static_cast<std::size_t>(level)];
    else
        return EngineError::Ok;
    const bool pageLevel = level == kClassAfterTables;
    const bool followsTotals = PreprocessedTotalsSorted();

    // Kept in a local so that the swap back uses the same level as the swap in.
    const int outermost = OutermostBreakingGroup();
    SwapInPreviousValues(outermost);
    // Each return from here on must pass through this, or the entries would be left showing the
    // previous group's values.
    auto finish = [&](EngineError code) {
        SwapInPreviousValues(outermost);
        return code;
    };

    std::size_t steps = 0;
    for (FieldEntry* e = first; e && steps <= fields.size(); e = e->evalNext, ++steps) {
        const bool inMask = (e->fieldFlags & engine.evalMask) != 0;
        if (e->isDuplicate()) {
            if (inMask && e->isMemo()) CopyDuplicateMemo(*e);
            continue;
        }
        if (e->fieldFlags & kFfCalculation) {
            if (!inMask) continue;
            EvaluateCalculation(*e);
            // The result goes into both buffers, so it is still the current value after the swap
            // back. The page chain skips this, and its previous values stay as they were.
            if (!pageLevel) CopyValueToPrevious(*e);
            continue;
        }
        if (e->isTotal()) {
            if (!inMask) continue;
            if (run.runSwitch && TotalConditionHolds(*e))
                if (EngineError r = runHooks->onRecordRead(e, RecordHookKind::TotalHolds); r != EngineError::Ok)
                    return finish(r);
            if (!pageLevel && !(followsTotals && isPreprocessedTotal(*e))) CopyValueToPrevious(*e);
            continue;
        }
        // A related table's data field in the chain stands for a fresh seek and read of its table,
        // done while the previous values are in place.
        if (!isRelatedDataField(*e)) continue;
        TableSlot* t = Slot(e->tableSlot);
        if (!t) continue;
        const MatchStatus r = source_->seekRelatedRecord(e->tableSlot);
        if (r != MatchStatus::Found) {
            // A pending engine error takes precedence over the seek's own status, so its code is
            // what the caller receives.
            if (engine.lastError != EngineError::Ok) {
                engine.errorTable = t;
                return finish(engine.lastError);
            }
            if (r == MatchStatus::Failed) {
                engine.errorTable = t;
                engine.lastError = EngineError::TableReadError;
                return finish(engine.lastError);
            }
            // A missing match is an error unless the relation asks for blanks; then record number
            // 0 goes into the read below.
            if ((t->relationFlags & kRelNoMatchMask) != kRelNoMatchBlank) {
                engine.errorTable = t;
                return finish(EngineError::LookupFailure);
            }
            t->recordNumber = 0;
        }
        source_->readRecord(*t);
        // The read concerns the whole table, so all its own data fields are copied, not just the
        // chain entry that led here.
        if (!pageLevel)
            for (auto& fp : fields)
                if (fp->tableSlot == e->tableSlot && !fp->isUserDefined() && !fp->isDuplicate())
                    CopyValueToPrevious(*fp);
    }
    return finish(EngineError::Ok);
}

}  // namespace kz
