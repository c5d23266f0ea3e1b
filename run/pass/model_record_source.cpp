#include "run/pass/model_record_source.h"

#include <algorithm>
#include <cstring>

#include "expr/run/interpreter.h"
#include "expr/run/interpreter_model.h"
#include "model/composite.h"
#include "model/field_entry.h"

namespace kz::run {

ModelRecordSource::ModelRecordSource(CKzComposite& model) : model_(model) {}

ModelRecordSource::~ModelRecordSource() {
    if (model_.runHooks == this) model_.runHooks = &noRunHooks();
    if (&expr::modelInterpreter(model_).report() == &counters_) expr::modelInterpreter(model_).setReportState(nullptr);
    if (prepared_) {
        model_.CloseRunFiles(true);
        model_.DeleteComponentsFile();
        model_.EndRecordAccess();
        model_.run.recordCacheWanted = 0;
        model_.run.passNumber = 0;
        model_.run.runSwitch = 0;
    }
}

int ModelRecordSource::prepare(bool lookAhead) {
    // What the layout shows may rest on any entry (conditions, totals of
    // calculations, relations' link fields): the model evaluates them all.
    for (auto& f : model_.fields) f->fieldFlags |= kFfUsed;
    model_.MarkLinkFieldsUsed();
    if (model_.BuildEvaluationOrder()) return static_cast<int>(EngineError::CalcFailed);
    model_.run.recordCacheWanted = lookAhead ? 1 : 0;
    if (EngineError e = model_.PrepareRecordAccess(1); e != EngineError::Ok) return static_cast<int>(e);
    prepared_ = true;
    model_.run.passNumber = 3;
    model_.run.runSwitch = 1;  // accepted records feed the run
    model_.runHooks = this;
    expr::modelInterpreter(model_).setReportState(&counters_);
    if (model_.RewindToScopeStart() != 0) return static_cast<int>(EngineError::TableReadError);
    return kEngineOk;
}

void ModelRecordSource::attach(RunFields& fields) {
    fields_ = &fields;
    plain_.clear();
    calculations_.clear();
    const int count = std::min<int>(fields.count(), static_cast<int>(model_.fields.size()));
    for (int i = 0; i < count; ++i) {
        const FieldEntry& e = *model_.fields[static_cast<std::size_t>(i)];
        if (e.isTotal() || fields.at(i).isTotal) continue;
        plain_.push_back(i);
        if (e.fieldFlags & (kFfCalculation | kFfUserDefined)) calculations_.push_back(i);
    }
}

void ModelRecordSource::copyValue(const FieldEntry& entry, int field) {
    const FieldEntry* e = &entry;
    if (e->isDuplicate() && !e->value) e = model_.GetFieldEntry(e->sourceIndex);
    if (!e || !e->value || (e->valueState & kVsBlank) || e->isMemo()) {
        fields_->setNull(field);
        return;
    }
    const std::uint32_t type = e->valueType();
    if (type & kFfNumeric)
        fields_->setNumber(field, e->numberValue());
    else if (type & (kFfDate | kFfDateTime | kFfTime))
        fields_->setDate(field, e->dayValue());
    else if (type & kFfLogical)
        fields_->setLogical(field, e->logicalValue());
    else
        fields_->setText(field, e->textValue());
}

void ModelRecordSource::copyValues(bool calculationsOnly) {
    for (int i : calculationsOnly ? calculations_ : plain_) copyValue(*model_.fields[static_cast<std::size_t>(i)], i);
}

EngineError ModelRecordSource::onRecordRead(FieldEntry* total, RecordHookKind kind) {
    if (!fields_ || !callback_) return EngineError::Ok;
    switch (kind) {
    case RecordHookKind::RecordAccepted:
        copyValues(false);
        return static_cast<EngineError>(callback_->OnRecordRead(1, -1));
    case RecordHookKind::TotalHolds: {
        const int i = total ? model_.GetFieldIndex(total) : -1;
        if (i < 0 || i >= fields_->count() || !fields_->at(i).isTotal) return EngineError::Ok;
        // A total of a calculation the model evaluated after the record
        // was taken counts its value now.
        const int from = fields_->at(i).total.source;
        if (from >= 0 && from < static_cast<int>(model_.fields.size()) && from < fields_->count() &&
            !fields_->at(from).isTotal)
            copyValue(*model_.fields[static_cast<std::size_t>(from)], from);
        if (int code = callback_->OnRecordRead(0, i)) return static_cast<EngineError>(code);
        // The model's calculations over totals read the run's value.
        if (total->value && (total->valueType() & kFfNumeric) && !fields_->isBlank(i)) {
            const double v = fields_->number(i);
            std::memcpy(total->value, &v, sizeof v);
            total->valueState &= static_cast<std::uint8_t>(~kVsBlank);
        }
        return EngineError::Ok;
    }
    case RecordHookKind::PageBreakCheck:
        copyValues(true);
        return static_cast<EngineError>(callback_->OnRecordRead(2, -1));
    }
    return EngineError::Ok;
}

int ModelRecordSource::GetNextRecord(RecordCallback& callback) {
    if (!fields_ || !prepared_) return kEngineEndOfData;
    fields_->saveCurrentValues();
    callback_ = &callback;
    counters_.compositeRecord = recordsRead_;
    const EngineError r = model_.GetNextRecord(nullptr);
    callback_ = nullptr;
    if (r != EngineError::Ok) return static_cast<int>(r);
    ++recordsRead_;
    // The calculations resting on totals were evaluated after the hook.
    copyValues(true);
    return kEngineOk;
}

void ModelRecordSource::RewindToScopeStart() {
    recordsRead_ = 0;
    if (prepared_) model_.RewindToScopeStart();
}

void ModelRecordSource::pageChanged(int page, int copy) {
    counters_.pageNumber = page;
    counters_.reportPageNumber = page;
    counters_.copyNumber = copy;
}

bool ModelRecordSource::SaveReadPositions() {
    savedRecordsRead_ = recordsRead_;
    return prepared_ && model_.run.recordCacheWanted && model_.SaveRunPosition() == EngineError::Ok;
}

bool ModelRecordSource::RestoreReadPositions() {
    recordsRead_ = savedRecordsRead_;
    return prepared_ && model_.RestoreRunPosition() == EngineError::Ok;
}

int ModelRecordSource::EvaluateGroupLevelFields(int /*level*/) { return kEngineOk; }

}  // namespace kz::run
