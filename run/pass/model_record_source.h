#pragma once
// The run's records from the report's record model: the model reads each
// composite record (master table, relations, look-ups, the query, cached
// and replayed records), evaluates its calculations and decides which
// totals take it; this source hands the values over to the run's fields and
// forwards the model's record hook to the run, whose totals then
// accumulate. The totals' values go back into the model so that the
// calculations it evaluates after them see them.
#include <vector>

#include "expr/run/report_state.h"
#include "model/run_hooks.h"
#include "run/pass/record_source.h"

namespace kz {
class CKzComposite;
}

namespace kz::run {

class ModelRecordSource : public RecordSource, private RunHooks {
public:
    explicit ModelRecordSource(CKzComposite& model);
    // Takes its hooks out of the model and frees the pass's buffers.
    ~ModelRecordSource() override;
    ModelRecordSource(const ModelRecordSource&) = delete;
    ModelRecordSource& operator=(const ModelRecordSource&) = delete;

    // Readies the model for a report pass: every entry evaluated, the
    // evaluation order built, the value buffers made (with the save areas
    // a look ahead needs when lookAhead). Answers an engine code (0 ready).
    int prepare(bool lookAhead);

    void attach(RunFields& fields) override;
    int GetNextRecord(RecordCallback& callback) override;
    void RewindToScopeStart() override;
    bool SaveReadPositions() override;
    bool RestoreReadPositions() override;
    // The calculations of a group level are the record model's to
    // evaluate; until it offers them the values of the last record stand.
    int EvaluateGroupLevelFields(int level) override;
    void pageChanged(int page, int copy) override;

private:
    EngineError onRecordRead(FieldEntry* total, RecordHookKind kind) override;
    // The model's current values into the run's fields: all of them, or
    // only the calculations (evaluated once the totals are in).
    void copyValues(bool calculationsOnly);
    void copyValue(const FieldEntry& entry, int field);

    CKzComposite& model_;
    RunFields* fields_ = nullptr;
    RecordCallback* callback_ = nullptr;
    std::vector<int> plain_;         // fields taken from the model on each record
    std::vector<int> calculations_;  // of those, the calculations
    bool prepared_ = false;
    expr::ReportState counters_;  // what the report-state functions read
    int recordsRead_ = 0, savedRecordsRead_ = 0;
};

}  // namespace kz::run
