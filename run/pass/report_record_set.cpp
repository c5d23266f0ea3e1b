#include "run/pass/report_record_set.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

#include "document/kz_doc.h"
#include "document/selected_records_sort.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/query/query_analysis.h"
#include "model/query/query_evaluator.h"
#include "model/totals_work_files.h"
#include "platform/strings/message_text.h"
#include "run/pass/run_strings.h"
#include "run/pass/sort_progress.h"
#include "run/pass/totals_prepass.h"

namespace kz::run {

namespace {

std::string engineText(CKzComposite& model, EngineError code) { return model.GetEngineErrorText(code); }

void removeFile(std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    path.clear();
}

}  // namespace

// The pre-processed totals: a pass over every selected record (in their
// sorted order) writing each group's totals to the totals file, and the
// groups sorted by their totals, before the printing pass reads them back.
int ReportRecordSet::preprocessTotals(CKzDoc& doc, CKzComposite& model, std::string& error) {
    if (!model.HasPreprocessedTotals()) return kEngineOk;
    // The pass reads the sorted records (none: the tables).
    model.delivery.componentsName = sortedFile_;
    // Groups followed by their record ranges point into the records the
    // pass reads; without a record sort those are the pass's own, gone
    // with the last run: the totals are counted again.
    if (sortedFile_.empty() && (model.sortByTotals || QueryUsesRunningTotals(model, model.query.code.bytes())))
        model.engine.preTotalsChanged = 1;
    std::optional<std::int64_t> sortedSelected;
    if (!sortedFile_.empty()) sortedSelected = sortSelected_;
    TotalsPrepass pass(doc, model, progress_, sortedSelected);
    if (const EngineError e = pass.run(); e != EngineError::Ok) {
        // The records the pass kept (a pass that ended early removed them
        // itself; one whose groups could not be sorted did not).
        model.DeleteComponentsFile();
        if (pass.cancelled()) {
            // The user's: nothing to tell, and no half-made totals kept.
            cancelled_ = true;
            // A pass that did not end leaves its totals file and the index
            // of its groups unfinished: neither may be taken for the
            // report's totals.
            DeleteTotalsFiles(model);
            return static_cast<int>(EngineError::Stopped);
        }
        error = engineText(model, e);
        return static_cast<int>(e);
    }
    // Without a record sort the pass kept the records it read: the
    // printing pass replays them (the groups' record ranges point into it).
    if (sortedFile_.empty()) replayFile_ = model.delivery.componentsName;
    // The printing pass reads every entry again.
    for (auto& f : model.fields) f->fieldFlags |= kFfUsed;
    model.MarkLinkFieldsUsed();
    if (model.BuildEvaluationOrder()) {
        error = engineText(model, EngineError::CalcFailed);
        return static_cast<int>(EngineError::CalcFailed);
    }
    return kEngineOk;
}

// The run's own filter (a viewer's control file): its logical entry,
// evaluated once the record is complete, selects the records in place of
// the report's query. A filter on pre-processed totals passes every record
// while the totals are still being made.
class ReportRecordSet::FilterQuery : public RecordQuery {
public:
    FilterQuery(CKzComposite& model, FieldEntry& entry) : model_(model), entry_(entry) {}
    bool refersToField(int fieldIndex) const override { return fieldIndex == model_.GetFieldIndex(&entry_); }
    bool compiled() const override { return true; }
    bool usesComputed() const override { return true; }
    bool recordFails(bool defer) override {
        if (defer && model_.controlFilterUsesTotals) return false;
        model_.EvaluateCalculation(entry_);
        return !entry_.logicalValue();
    }

private:
    CKzComposite& model_;
    FieldEntry& entry_;
};

ReportRecordSet::ReportRecordSet(RunProgress& progress) : progress_(progress) {}

ReportRecordSet::~ReportRecordSet() {
    if (model_) closeRecords(*model_);
}

int ReportRecordSet::prepareRecords(CKzDoc& doc, CKzComposite& model, std::string& error) {
    closeRecords(model);
    cancelled_ = false;
    // The query: its fields are read and evaluated with every record.
    MarkQueryFields(model, model.query.code.bytes());
    auto query = std::make_unique<CompiledQuery>(model);
    // The SQL edition's query joins and before or and has operators of its
    // own (like, is null): compiled as an Xbase query it selected other
    // rows, or stopped the run.
    QueryCompileOptions options;
    options.sqlEdition = doc.content.sqlEdition;
    switch (query->compile(options)) {
    case QueryCompileError::None: break;
    case QueryCompileError::NoMemory: error = messageText(kStrQueryNoMemory); return 1;
    case QueryCompileError::TooComplex: error = messageText(kStrQueryTooComplex); return 1;
    default: error = messageText(kStrFatalRunError); return 1;
    }
    query_ = std::move(query);
    model_ = &model;
    model.recordQuery = query_.get();
    if (FieldEntry* filter = model.GetFieldEntry(model.controlFilterField)) {
        filter_ = std::make_unique<FilterQuery>(model, *filter);
        model.recordQuery = filter_.get();
    }

    // The sort: when the report has sort fields, the selected records in
    // their order (group fields appended) into the sorted-records file.
    if (model.Order().sortCount() == 0) return preprocessTotals(doc, model, error);
    std::array<FieldEntry*, kMaxSortFields + 1> keys{};
    std::array<std::uint16_t, kMaxSortFields> directions{};
    const int built = model.BuildSortKeys(keys, directions);
    if (built == 1) {
        error = engineText(model, model.engine.lastError);
        return 1;
    }
    // A source that reads its records in the keys' order (an SQL statement's
    // ORDER BY) leaves the run nothing to sort; a sort by totals it cannot do.
    if (!model.sortByTotals && model.source().ordersBySortKeys()) return preprocessTotals(doc, model, error);
    std::vector<const FieldEntry*> sortKeys;
    std::vector<std::uint8_t> ascending;
    for (std::size_t i = 0; i < kMaxSortFields && keys[i]; ++i) {
        keys[i]->fieldFlags |= kFfUsed;
        sortKeys.push_back(keys[i]);
        ascending.push_back(directions[i] != 0);
    }
    if (!sortKeys.empty()) {
        model.BuildEvaluationOrder();
        SortProgress shown(model, progress_);
        const int sorted = doc::SortSelectedRecords(model, sortKeys, ascending, sortedFile_, shown);
        sortSelected_ = shown.selected();
        sortRead_ = std::max<std::int64_t>(model.engine.recordsRead, sortSelected_);
        if (sorted != 0) {
            sortedFile_.clear();
            // A cancel is the user's: nothing to tell.
            cancelled_ = shown.cancelled();
            if (cancelled_) return static_cast<int>(EngineError::Stopped);
            error = model.engine.lastError != EngineError::Ok ? engineText(model, model.engine.lastError)
                                                              : messageText(kStrSortFailed);
            return 1;
        }
    }
    return preprocessTotals(doc, model, error);
}

int ReportRecordSet::openRecords(CKzComposite& model, std::string& error) {
    const std::string& replay = sortedFile_.empty() ? replayFile_ : sortedFile_;
    if (replay.empty()) return kEngineOk;
    if (const EngineError e = model.OpenComponentsFile(replay); e != EngineError::Ok) {
        error = engineText(model, e);
        return static_cast<int>(e);
    }
    return kEngineOk;
}

void ReportRecordSet::closeRecords(CKzComposite& model) {
    if (model_ == &model && (model.recordQuery == query_.get() || model.recordQuery == filter_.get()))
        model.recordQuery = &noRecordQuery();
    filter_.reset();
    if (query_) query_->release();
    query_.reset();
    model_ = nullptr;
    removeFile(replayFile_);
    removeFile(sortedFile_);
}

}  // namespace kz::run
