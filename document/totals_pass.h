#pragma once
// The pre-processed totals: a pass over all records with group breaks
// before the printing pass, writing one block per group to the totals file,
// and, when the groups are sorted by totals, the sort of the groups into
// the totals index that the printing pass follows. A totals file written
// from tables that have not changed since is used again.
#include <cstdint>

#include "model/engine_errors.h"
#include "model/model_callbacks.h"

namespace kz {
class CKzComposite;
}

namespace kz::doc {

// What the report run does for the totals pass: the used marks, the
// totals' accumulators, the group-level evaluation at the last break, the
// record-read state, the counts and the status lines. The defaults do
// nothing and succeed.
class TotalsPassHooks {
public:
    virtual ~TotalsPassHooks() = default;
    virtual RecordCallback* readCallback() { return nullptr; }
    // The used marks of the report's objects for this pass, and their
    // spreading to what they depend on.
    virtual void markUsedFields() {}
    virtual void propagateUsedMarks() {}
    // Every total back to its start.
    virtual void resetTotals() {}
    // Every group breaks (the end of the records).
    virtual void markGroupsBreaking() {}
    // Evaluates a level at a break (groups 0 to 7, 254 page, 255 report).
    virtual EngineError evaluateLevel(int /*level*/) { return EngineError::Ok; }
    // The run's record-read state (0 before the first record, 1 after).
    virtual std::int32_t recordReadState() { return 0; }
    virtual void setRecordReadState(std::int32_t) {}
    // The control-file filter or the query refers to running totals.
    virtual bool filterUsesTotals() { return false; }
    virtual void recordSelected() {}
    virtual void groupTotalRead() {}
    // "Totaling" (2), "Sorting Totals" (1); -1 clears.
    virtual void sortStatus(int /*phase*/) {}
    // Asked after each group the sort of the groups reads and while its
    // runs merge: true stops the sort.
    virtual bool cancelRequested() { return false; }
    // Sorted runs of groups still to merge; -1 clears the line.
    virtual void mergeStatus(int /*remaining*/) {}
};
TotalsPassHooks& noTotalsPassHooks();

// RunTotalsPass: the pass; Ok or the engine code. mustSort is set when the
// pass reached the end of the records and the groups are sorted by totals.
EngineError RunTotalsPass(CKzComposite& model, TotalsPassHooks& hooks, bool& mustSort);
// SortTotalsFile: the groups in the order of their sort keys into the
// totals index (model.totals.indexPath); Ok or TotalsSortSetup.
EngineError SortTotalsFile(CKzComposite& model, TotalsPassHooks& hooks);
// PreprocessTotals: the pass and, when it asks for it, the sort; clears
// the out-of-date mark on success.
EngineError PreprocessTotals(CKzComposite& model, TotalsPassHooks& hooks = noTotalsPassHooks());

}  // namespace kz::doc
