#pragma once
// The run's records from the report's record model: the model reads each
// composite record (master table, relations, look-ups, the query, cached
// and replayed records), evaluates its calculations and decides which
// totals take it; this source hands the values over to the run's fields and
// forwards the model's record hook to the run, whose totals then
// accumulate. The totals' values go back into the model so that the
// calculations it evaluates after them see them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expr/run/report_state.h"
#include "model/memo_header.h"
#include "model/run_hooks.h"
#include "run/pass/record_source.h"

namespace kz {
class CKzComposite;
class CKzDoc;
}  // namespace kz

namespace kz::run {

class RecordSetPreparer;

class ModelRecordSource : public RecordSource, private RunHooks {
public:
    explicit ModelRecordSource(CKzComposite& model);
    // Takes its hooks out of the model and frees the pass's buffers.
    ~ModelRecordSource() override;
    ModelRecordSource(const ModelRecordSource&) = delete;
    ModelRecordSource& operator=(const ModelRecordSource&) = delete;

    // Readies the model for a report pass: every entry evaluated, the
    // evaluation order built, the records prepared (query, sort), the value
    // buffers made (with the save areas a look ahead needs when lookAhead).
    // Answers an engine code (0 ready; else the reason, when there is more
    // to say than the code's text).
    int prepare(bool lookAhead, CKzDoc& doc, RecordSetPreparer& records, std::string& reason);
    // The memo fields whose text the run prints (read whole with each
    // record; other memos show as null).
    void showMemoText(std::vector<int> fields) { memos_ = std::move(fields); }
    // What LASTPAGE() answers (known after a first whole run).
    void setLastPage(int page) { counters_.lastPageNumber = page; }

    void attach(RunFields& fields) override;
    int GetNextRecord(RecordCallback& callback) override;
    void RewindToScopeStart() override;
    bool SaveReadPositions() override;
    bool RestoreReadPositions() override;
    // The record model evaluates a level's calculations (and feeds its
    // totals) on the closing group's last record; the results become what
    // the footers show.
    int EvaluateGroupLevelFields(int level) override;
    void EvaluateBlankRecord() override;
    std::string readErrorText(int code) override;
    // The breaking levels go into the document's group table, where the
    // model's group-level evaluation looks for the outermost one.
    void groupBreaksChanged(std::uint8_t breaking) override;
    void pageChanged(int page, int copy) override;
    void endRun() override;

private:
    EngineError onRecordRead(FieldEntry* total, RecordHookKind kind) override;
    // A face named by a memo's format code: its number in the report's
    // face list, -1 when the report has none of that name.
    int findFontEntry(std::string_view faceName) override;
    // The totals level from which the pre-processed totals are read again:
    // that of the outermost group breaking at this record.
    int totalsReloadLevel() override;
    // The pre-processed totals the model read from the totals file into
    // their run fields (they accumulate nothing in the run).
    void copyPreprocessedTotals();
    // The model's current values into the run's fields: all of them, or
    // only the calculations (evaluated once the totals are in).
    // The run's marks of the entries that keep a saved value.
    void markSavedValues(const CKzDoc& doc);
    bool copyValues(bool calculationsOnly);
    // False when a memo's text could not be read.
    bool copyValue(const FieldEntry& entry, int field);
    bool copyMemoText(FieldEntry& memo, int field);
    void finish();

    CKzComposite& model_;
    RunFields* fields_ = nullptr;
    RecordCallback* callback_ = nullptr;      // during a read
    RecordCallback* lastCallback_ = nullptr;  // the run reading the records
    std::vector<int> plain_;                  // fields taken from the model on each record
    std::vector<int> calculations_;           // of those, what is settled after the hook
    std::vector<int> memos_;                  // memos whose text is printed
    std::vector<int> preTotals_;              // pre-processed totals the run shows
    // The model's pre-processed totals kept over a look ahead.
    std::vector<std::vector<std::uint8_t>> keptPreTotals_;
    std::string memoText_;                     // scratch for a memo's text
    std::vector<StyledMemoChar> memoFormats_;  // its characters' formatting
    std::vector<TextFormatRun> memoRuns_;      // and where that changes
    RecordSetPreparer* records_ = nullptr;
    CKzDoc* doc_ = nullptr;         // the report whose group table carries the breaks
    bool evaluatingLevel_ = false;  // inside the model's group-level evaluation
    bool prepared_ = false;
    expr::ReportState counters_;  // what the report-state functions read
    int recordsRead_ = 0, savedRecordsRead_ = 0;
};

}  // namespace kz::run
