#include "run/pass/report_record_set.h"

#include <array>
#include <filesystem>
#include <vector>

#include "document/selected_records_sort.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/query/query_analysis.h"
#include "model/query/query_evaluator.h"
#include "platform/strings/message_text.h"
#include "run/pass/run_strings.h"
#include "run/pass/sort_progress.h"
#include "run/pass/totals_prepass.h"

namespace kz::run {

namespace {

std::string engineText(CKzComposite& model, EngineError code) { return model.GetEngineErrorText(code); }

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
    TotalsPrepass pass(doc, model);
    if (const EngineError e = pass.run(); e != EngineError::Ok) {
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
    switch (query->compile()) {
    case QueryCompileError::None: break;
    case QueryCompileError::NoMemory: error = messageText(kStrQueryNoMemory); return 1;
    case QueryCompileError::TooComplex: error = messageText(kStrQueryTooComplex); return 1;
    default: error = messageText(kStrFatalRunError); return 1;
    }
    query_ = std::move(query);
    model_ = &model;
    model.recordQuery = query_.get();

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
        if (doc::SortSelectedRecords(model, sortKeys, ascending, sortedFile_, shown) != 0) {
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
    if (model_ == &model && model.recordQuery == query_.get()) model.recordQuery = &noRecordQuery();
    if (query_) query_->release();
    query_.reset();
    model_ = nullptr;
    if (!replayFile_.empty()) {
        std::error_code ec;
        std::filesystem::remove(replayFile_, ec);
        replayFile_.clear();
    }
    if (!sortedFile_.empty()) {
        std::error_code ec;
        std::filesystem::remove(sortedFile_, ec);
        sortedFile_.clear();
    }
}

}  // namespace kz::run
