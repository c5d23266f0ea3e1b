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

namespace kz::run {

namespace {

std::string engineText(CKzComposite& model, EngineError code) { return model.GetEngineErrorText(code); }

// The pre-processed totals (a pass over every record writing each group's
// totals before the printing pass reads them back). Their pass is not part
// of the engine yet: a report that asks for them is refused rather than
// printed with totals that were never computed.
int preprocessTotals(CKzComposite& model, std::string& error) {
    if (!model.HasPreprocessedTotals()) return kEngineOk;
    error = messageText(kStrNoPreTotals);
    return 1;
}

}  // namespace

ReportRecordSet::ReportRecordSet() = default;

ReportRecordSet::~ReportRecordSet() {
    if (model_) closeRecords(*model_);
}

int ReportRecordSet::prepareRecords(CKzDoc& /*doc*/, CKzComposite& model, std::string& error) {
    closeRecords(model);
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
    if (model.Order().sortCount() == 0) return preprocessTotals(model, error);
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
        if (doc::SortSelectedRecords(model, sortKeys, ascending, sortedFile_) != 0) {
            sortedFile_.clear();
            error = model.engine.lastError != EngineError::Ok ? engineText(model, model.engine.lastError)
                                                              : messageText(kStrSortFailed);
            return 1;
        }
    }
    return preprocessTotals(model, error);
}

int ReportRecordSet::openRecords(CKzComposite& model, std::string& error) {
    if (sortedFile_.empty()) return kEngineOk;
    if (const EngineError e = model.OpenComponentsFile(sortedFile_); e != EngineError::Ok) {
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
    if (!sortedFile_.empty()) {
        std::error_code ec;
        std::filesystem::remove(sortedFile_, ec);
        sortedFile_.clear();
    }
}

}  // namespace kz::run
