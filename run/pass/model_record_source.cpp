#include "run/pass/model_record_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "document/kz_doc.h"
#include "document/sql_calculations.h"
#include "expr/run/interpreter.h"
#include "expr/run/interpreter_model.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "run/page_faces.h"
#include "run/pass/report_read_fields.h"
#include "services/number_value.h"
#include "run/pass/run_from_document.h"
#include "sql/sql_tables.h"

namespace kz::run {

ModelRecordSource::ModelRecordSource(CKzComposite& model) : model_(model) {}

ModelRecordSource::~ModelRecordSource() {
    if (model_.runHooks == this) model_.runHooks = &noRunHooks();
    if (&expr::modelInterpreter(model_).report() == &counters_) expr::modelInterpreter(model_).setReportState(nullptr);
    finish();
}

void ModelRecordSource::finish() {
    if (prepared_) {
        model_.CloseRunFiles(true);
        model_.DeleteComponentsFile();
        model_.EndRecordAccess();
        model_.run.recordCacheWanted = 0;
        model_.run.passNumber = 0;
        model_.run.runSwitch = 0;
        prepared_ = false;
    }
    if (records_) records_->closeRecords(model_);
    records_ = nullptr;
    // The designer's own reads (browsing, the next dialog) want every column.
    if (sql::SqlTables* tables = sql::SqlTables::of(model_)) tables->SetReadColumns(std::nullopt);
}

void ModelRecordSource::endRun() { finish(); }

void ModelRecordSource::groupBreaksChanged(std::uint8_t breaking) {
    // The document's group table carries them: the record model reads them there.
    if (!doc_) return;
    for (std::size_t level = 0; level < doc_->groups.size(); ++level) {
        std::uint8_t& bits = doc_->groups[level].flags2;
        bits = static_cast<std::uint8_t>((breaking >> level) & 1 ? bits | 1u : bits & ~1u);
    }
}

int ModelRecordSource::prepare(bool lookAhead, CKzDoc& doc, RecordSetPreparer& records, std::string& reason) {
    finish();
    // What the layout shows may rest on any entry (conditions, totals of
    // calculations, relations' link fields): the model evaluates them all.
    for (auto& f : model_.fields) f->fieldFlags |= kFfUsed;
    model_.MarkLinkFieldsUsed();
    if (model_.BuildEvaluationOrder()) return static_cast<int>(EngineError::CalcFailed);
    // What the data source can work out goes into its statement (a model
    // of table files has nothing to translate).
    doc::TranslateCalcsToSql(model_);
    // An SQL statement selects only the columns the report reads: every
    // entry is evaluated, but one the report does not name stays blank.
    if (sql::SqlTables* tables = sql::SqlTables::of(model_)) tables->SetReadColumns(columnsTheRunReads(doc, model_));
    doc_ = &doc;
    markSavedValues(doc);
    // The query and the sort read the records before the pass does.
    records_ = &records;
    if (int code = records.prepareRecords(doc, model_, reason)) return code;
    model_.run.recordCacheWanted = lookAhead ? 1 : 0;
    if (EngineError e = model_.PrepareRecordAccess(1); e != EngineError::Ok) return static_cast<int>(e);
    prepared_ = true;
    model_.run.passNumber = 3;
    model_.run.runSwitch = 1;  // accepted records feed the run
    model_.runHooks = this;
    expr::modelInterpreter(model_).setReportState(&counters_);
    // (the index that could not be read says so; a table file otherwise)
    if (model_.RewindToScopeStart() != 0)
        return static_cast<int>(model_.engine.lastError != EngineError::Ok ? model_.engine.lastError
                                                                           : EngineError::TableReadError);
    if (int code = records.openRecords(model_, reason)) return code;
    return kEngineOk;
}

void ModelRecordSource::markSavedValues(const CKzDoc& doc) {
    // What a band other than the title and the record band shows, and the
    // conditions of its lines, is the closing group's when a break swaps
    // the saved values in: those entries keep a saved value.
    auto mark = [&](int field) {
        FieldEntry* e = model_.GetFieldEntry(field);
        if (e && e->auxWord == 0) e->auxWord = 1;
    };
    auto outside = [&](int line) {
        if (line < 0 || static_cast<std::size_t>(line) >= doc.bandLines.size()) return false;
        const int band = doc.bandLines[static_cast<std::size_t>(line)].band;
        return band != doc::kBandRecord && band != doc::kBandTitle;
    };
    for (const doc::FieldPlacement& p : doc.fieldPlacements)
        if (outside(p.line)) mark(p.field);
    for (std::size_t line = 0; line < doc.bandLines.size(); ++line)
        if (outside(static_cast<int>(line)) && doc.bandLines[line].conditionField >= 0)
            mark(doc.bandLines[line].conditionField);
    model_.MarkLevelChainReads();
}

void ModelRecordSource::attach(RunFields& fields) {
    fields_ = &fields;
    plain_.clear();
    calculations_.clear();
    preTotals_.clear();
    const int count = std::min<int>(fields.count(), static_cast<int>(model_.fields.size()));
    for (int i = 0; i < count; ++i) {
        const FieldEntry& e = *model_.fields[static_cast<std::size_t>(i)];
        if (e.isTotal() && (e.kindFlags & kKfPreTotal) && fields.at(i).isTotal && model_.totals.file.isOpen())
            preTotals_.push_back(i);
        if (e.isTotal() || fields.at(i).isTotal) continue;
        plain_.push_back(i);
        // A table linked from a total is sought once the record's totals
        // have counted it, after the record was taken: its fields are
        // settled with the calculations.
        if (e.fieldFlags & (kFfCalculation | kFfUserDefined | kFfTotalDerived)) calculations_.push_back(i);
    }
}

bool ModelRecordSource::copyMemoText(FieldEntry& memo, int field) {
    // The whole text through the memo reader (line ends, format codes and
    // field references as the model turns them into text); a memo that
    // wraps keeps the font, style and size its format codes give its
    // characters where they differ from the field's own.
    if (model_.ReadStyledMemoText(memo, memoText_, memoFormats_) != 0) {
        fields_->setNull(field);
        return false;
    }
    memoRuns_.clear();
    for (std::size_t i = 0; i < memoFormats_.size(); ++i) {
        const StyledMemoChar& c = memoFormats_[i];
        TextFormatRun r;
        r.start = static_cast<std::int32_t>(i);
        r.font = c.font == memo.fontNumber ? -1 : c.font;
        r.style = c.style == memo.styleByte ? -1 : c.style;
        r.size = c.pointSize == memo.pointSize ? -1 : c.pointSize;
        const TextFormatRun& last = memoRuns_.empty() ? TextFormatRun{} : memoRuns_.back();
        if (r.font != last.font || r.style != last.style || r.size != last.size) memoRuns_.push_back(r);
    }
    if (memoRuns_.empty())
        fields_->setText(field, memoText_);
    else
        fields_->setFormattedText(field, memoText_, memoRuns_);
    return true;
}

int ModelRecordSource::findFontEntry(std::string_view faceName) {
    return doc_ ? reportFaceNumber(*doc_, faceName) : -1;
}

bool ModelRecordSource::copyValue(const FieldEntry& entry, int field) {
    const FieldEntry* e = &entry;
    if (e->isDuplicate() && !e->value) e = model_.GetFieldEntry(e->sourceIndex);
    if (!e || !e->value || (e->valueState & kVsBlank)) {
        fields_->setNull(field);
        return true;
    }
    if (e->isMemo()) {
        if (std::find(memos_.begin(), memos_.end(), field) == memos_.end()) {
            fields_->setNull(field);
            return true;
        }
        return copyMemoText(const_cast<FieldEntry&>(*e), field);
    }
    const std::uint32_t type = e->valueType();
    if (type & kFfNumeric)
        fields_->setNumber(field, e->numberValue(), exactIntegerOf(e->value, model_.GetFieldValueSize(*e)));
    else if (type & (kFfDateTime | kFfTime))
        fields_->setDateTime(field, e->dayValue(), e->timeValue());
    else if (type & kFfDate)
        fields_->setDate(field, e->dayValue());
    else if (type & kFfLogical)
        fields_->setLogical(field, e->logicalValue());
    else
        fields_->setText(field, e->textValue());
    return true;
}

bool ModelRecordSource::copyValues(bool calculationsOnly) {
    bool ok = true;
    for (int i : calculationsOnly ? calculations_ : plain_)
        ok = copyValue(*model_.fields[static_cast<std::size_t>(i)], i) && ok;
    return ok;
}

EngineError ModelRecordSource::onRecordRead(FieldEntry* total, RecordHookKind kind) {
    if (!fields_ || !callback_) return EngineError::Ok;
    switch (kind) {
    case RecordHookKind::RecordAccepted: {
        if (!copyValues(false)) return EngineError::MemoReadError;
        if (const int code = callback_->OnRecordRead(1, -1)) return static_cast<EngineError>(code);
        // The group totals counted before printing, from the block of each
        // group that starts here.
        if (!preTotals_.empty()) return model_.LoadPreprocessedTotals();
        return EngineError::Ok;
    }
    case RecordHookKind::TotalHolds: {
        // A pre-processed total comes whole from the totals file.
        if (total && (total->kindFlags & kKfPreTotal) && !preTotals_.empty()) return EngineError::Ok;
        const int i = total ? model_.GetFieldIndex(total) : -1;
        if (i < 0 || i >= fields_->count() || !fields_->at(i).isTotal) return EngineError::Ok;
        // A total of a calculation the model evaluated after the record
        // was taken counts its value now.
        const int from = fields_->at(i).total.source;
        const bool copied = from >= 0 && from < static_cast<int>(model_.fields.size()) && from < fields_->count() &&
                            !fields_->at(from).isTotal;
        // At a break the model shows the closing group's last record: the
        // record just read keeps its own value once the total has it.
        RunField kept;
        if (copied && evaluatingLevel_) {
            kept.current = fields_->at(from).current;
            kept.state = fields_->at(from).state;
        }
        if (copied && !copyValue(*model_.fields[static_cast<std::size_t>(from)], from))
            return EngineError::MemoReadError;
        const int code = callback_->OnRecordRead(0, i);
        if (copied && evaluatingLevel_) {
            fields_->at(from).current = std::move(kept.current);
            fields_->at(from).state = kept.state;
        }
        if (code) return static_cast<EngineError>(code);
        // The model's calculations over totals read the run's value.
        if (total->value && (total->valueType() & kFfNumeric) && !fields_->isBlank(i)) {
            const std::vector<std::uint8_t>& v = fields_->at(i).current;
            std::memcpy(total->value, v.data(), std::min<std::size_t>(v.size(), model_.GetFieldValueSize(*total)));
            total->valueState &= static_cast<std::uint8_t>(~kVsBlank);
        }
        return EngineError::Ok;
    }
    case RecordHookKind::PageBreakCheck:
        if (!copyValues(true)) return EngineError::MemoReadError;
        return static_cast<EngineError>(callback_->OnRecordRead(2, -1));
    }
    return EngineError::Ok;
}

int ModelRecordSource::GetNextRecord(RecordCallback& callback) {
    if (!fields_ || !prepared_) return kEngineEndOfData;
    fields_->saveCurrentValues();
    callback_ = lastCallback_ = &callback;
    counters_.compositeRecord = recordsRead_;
    const EngineError r = model_.GetNextRecord(nullptr);
    callback_ = nullptr;
    if (r != EngineError::Ok) return static_cast<int>(r);
    ++recordsRead_;
    // The calculations resting on totals were evaluated after the hook.
    if (!copyValues(true)) return static_cast<int>(EngineError::MemoReadError);
    copyPreprocessedTotals();
    return kEngineOk;
}

void ModelRecordSource::copyPreprocessedTotals() {
    for (int i : preTotals_) copyValue(*model_.fields[static_cast<std::size_t>(i)], i);
}

int ModelRecordSource::totalsReloadLevel() {
    const int group = callback_ ? callback_->breakingLevel() : -1;
    if (group < 0 || group >= kMaxGroups) return -1;
    return model_.totals.groupLevel[static_cast<std::size_t>(group)];
}

void ModelRecordSource::RewindToScopeStart() {
    recordsRead_ = 0;
    if (prepared_) model_.RewindToScopeStart();
}

void ModelRecordSource::pageChanged(int page, int copy) {
    counters_.pageNumber = page;
    counters_.reportPageNumber = page;
    counters_.copyNumber = copy;
    if (!prepared_ || !fields_ || recordsRead_ == 0) return;
    // What rests on the page number is evaluated again for the record that
    // prints next and for the saved record a footer shows.
    model_.EvaluateWithSavedValues();
    for (int i : calculations_) {
        FieldEntry& e = *model_.fields[static_cast<std::size_t>(i)];
        if (!(e.fieldFlags & kFfPageDepend) || e.isDuplicate()) continue;
        RunField& f = fields_->at(i);
        if (e.previous) {
            std::swap(e.value, e.previous);
            std::swap(e.valueState, e.previousState);
            const bool ok = copyValue(e, i);
            std::swap(e.value, e.previous);
            std::swap(e.valueState, e.previousState);
            if (!ok) continue;
            f.saved = f.current;
            f.savedState = f.state;
        }
        copyValue(e, i);
    }
}

bool ModelRecordSource::SaveReadPositions() {
    savedRecordsRead_ = recordsRead_;
    // The records read ahead load their groups' totals: the current ones
    // come back with the positions.
    keptPreTotals_.clear();
    for (int i : preTotals_) {
        const FieldEntry& e = *model_.fields[static_cast<std::size_t>(i)];
        std::vector<std::uint8_t> kept;
        if (e.value) kept.assign(e.value, e.value + model_.GetFieldBufferSize(e));
        kept.push_back(e.valueState);
        keptPreTotals_.push_back(std::move(kept));
    }
    return prepared_ && model_.run.recordCacheWanted && model_.SaveRunPosition() == EngineError::Ok;
}

bool ModelRecordSource::RestoreReadPositions() {
    recordsRead_ = savedRecordsRead_;
    for (std::size_t k = 0; k < keptPreTotals_.size() && k < preTotals_.size(); ++k) {
        FieldEntry& e = *model_.fields[static_cast<std::size_t>(preTotals_[k])];
        const std::vector<std::uint8_t>& kept = keptPreTotals_[k];
        if (e.value && kept.size() > 1) std::memcpy(e.value, kept.data(), kept.size() - 1);
        e.valueState = kept.back();
    }
    return prepared_ && model_.RestoreRunPosition() == EngineError::Ok;
}

void ModelRecordSource::EvaluateBlankRecord() {
    if (!prepared_ || !fields_) return;
    model_.EvaluateBlankRecord();
    copyValues(false);
    fields_->saveCurrentValues();
}

std::string ModelRecordSource::readErrorText(int code) { return model_.RunErrorText(static_cast<EngineError>(code)); }

int ModelRecordSource::EvaluateGroupLevelFields(int level) {
    if (!prepared_ || !fields_) return kEngineOk;
    FieldEntry* first = nullptr;
    if (level == kReportLevel)
        first = model_.chains.reportChain;
    else if (level == kPageLevel)
        first = model_.chains.pageChain;
    else if (level >= 0 && level < 8)
        first = model_.chains.levelChains[static_cast<std::size_t>(level)];
    if (!first) return kEngineOk;
    // The model evaluates the level on the closing group's last record
    // (its previous values swapped in); the totals of the level accumulate
    // through the record hook as it goes.
    // At the end of the data the run asks outside a read: the totals go
    // to the run that read the records.
    RecordCallback* const during = callback_;
    if (!callback_) callback_ = lastCallback_;
    evaluatingLevel_ = true;
    const EngineError r = model_.EvaluateGroupLevelFields(level);
    evaluatingLevel_ = false;
    callback_ = during;
    if (r != EngineError::Ok) return static_cast<int>(r);
    // What the level evaluated is what its footer shows.
    std::size_t steps = 0;
    for (FieldEntry* e = first; e && steps <= model_.fields.size(); e = e->evalNext, ++steps) {
        if (e->isDuplicate() || !(e->isTotal() || (e->fieldFlags & kFfCalculation))) continue;
        const int i = model_.GetFieldIndex(e);
        if (i < 0 || i >= fields_->count()) continue;
        RunField& f = fields_->at(i);
        if (!f.isTotal && !copyValue(*e, i)) return static_cast<int>(EngineError::MemoReadError);
        f.saved = f.current;
        f.savedState = f.state;
    }
    return kEngineOk;
}

}  // namespace kz::run
