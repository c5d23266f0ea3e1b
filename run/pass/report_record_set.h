#pragma once
// The records a report run prints: the report's query compiled and tested
// as the model reads (early, while related tables are still being read, and
// in full once the record is complete), the selected records sorted into a
// sorted-records file that every copy of the pass replays, and the
// pre-processed totals. Dropped again, work files and all, when the run
// ends.
#include <cstdint>
#include <memory>
#include <string>

#include "model/run_progress.h"
#include "run/pass/run_from_document.h"

namespace kz {
class CompiledQuery;
}

namespace kz::run {

class ReportRecordSet : public RecordSetPreparer {
public:
    // progress: the sort's status lines and the user's cancel.
    explicit ReportRecordSet(RunProgress& progress = noRunProgress());
    ~ReportRecordSet() override;
    ReportRecordSet(const ReportRecordSet&) = delete;
    ReportRecordSet& operator=(const ReportRecordSet&) = delete;

    int prepareRecords(CKzDoc& doc, CKzComposite& model, std::string& error) override;
    int openRecords(CKzComposite& model, std::string& error) override;
    void closeRecords(CKzComposite& model) override;

    bool sorted() const { return !sortedFile_.empty(); }
    // What the record sort read and selected (the run's final counts).
    std::int64_t sortRead() const { return sortRead_; }
    std::int64_t sortSelected() const { return sortSelected_; }
    // The user cancelled the preparation (the sort or the totals pass).
    bool cancelled() const { return cancelled_; }

private:
    int preprocessTotals(CKzDoc& doc, CKzComposite& model, std::string& error);

    RunProgress& progress_;
    bool cancelled_ = false;
    std::unique_ptr<CompiledQuery> query_;
    class FilterQuery;
    std::unique_ptr<FilterQuery> filter_;
    CKzComposite* model_ = nullptr;  // whose recordQuery is ours
    std::string sortedFile_;
    std::int64_t sortSelected_ = 0;  // the records the sort selected
    std::int64_t sortRead_ = 0;      // the records the sort read
    std::string replayFile_;         // the records the totals pass read, without a sort
};

}  // namespace kz::run
