/*
 * Accumulates the pre-processed totals while doc::PreprocessTotals runs the pass and calls back
 * through two hook interfaces. run() mirrors the model's fields in RunFields under the same
 * indexes, so one index serves both sides. A value travels in a loop: takeValue brings a total's
 * source from the model, accumulate adds it, and giveValue writes the result back. startRecord
 * finds group breaks before a record's first addition and leaves them as flags in the document's
 * groups, where levelBreaks reads them. Totals kept by group go through addIntoGroupTotals, which
 * borrows the total's one run field for each group.
 */
#include "run/pass/totals_prepass.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/query/query_analysis.h"
#include "run/pass/run_from_document.h"
#include "services/number_value.h"

namespace kz::run {

namespace {

// The use bits that run() saves before the pass and puts back after it; an entry's other flags are
// left as the pass leaves them.
constexpr std::uint32_t kPassMarks = kFfUsed | kFfKeepPrevious;

bool isPreprocessedTotal(const FieldEntry& e) { return e.isTotal() && (e.kindFlags & kKfPreTotal) && !e.isDuplicate(); }

}  // namespace

TotalsPrepass::TotalsPrepass(CKzDoc& doc, CKzComposite& model, RunProgress& progress,
                             std::optional<std::int64_t> sortedSelected)
    : doc_(doc), model_(model), progress_(model, progress, sortedSelected) {}

EngineError TotalsPrepass::run() {
    // The pass marks and clears the entries' use for its own reading; the
    // printing pass reads with the marks the run gave them.
    std::vector<std::uint32_t> marks;
    marks.reserve(model_.fields.size());
    for (const auto& f : model_.fields) marks.push_back(f->fieldFlags & kPassMarks);

    fields_ = RunFields{};
    totals_.clear();
    totalPosition_.assign(model_.fields.size(), -1);
    for (const auto& f : model_.fields) {
        // takeValue and giveValue use one index for both lists, so fields must be added in model
        // order with none skipped.
        const int i = fields_.add(runFieldOf(model_, *f));
        if (isPreprocessedTotal(*f) && fields_.at(i).isTotal) {
            totalPosition_[static_cast<std::size_t>(i)] = static_cast<int>(totals_.size());
            totals_.push_back(i);
        }
    }
    groupTotals_.assign(totals_.size(), {});
    groupValues_.assign(static_cast<std::size_t>(model_.Order().groupCount()), std::string(kGroupValueSize, '\0'));

    RunHooks* const hooks = model_.runHooks;
    // The model calls onRecordRead and addIntoGroupTotals through this pointer. The earlier hooks
    // go back before the result is returned, so an error code from the pass does not leave the
    // model pointing here.
    model_.runHooks = this;
    const EngineError r = doc::PreprocessTotals(model_, *this);
    model_.runHooks = hooks;
    doc_.clearGroupBreaks();

    // Marks are matched by position, and the double bound covers a field list that changed length
    // during the pass.
    for (std::size_t i = 0; i < marks.size() && i < model_.fields.size(); ++i) {
        FieldEntry& e = *model_.fields[i];
        std::uint32_t kept = marks[i];
        if (isPreprocessedTotal(e)) kept |= kFfKeepPrevious;  // the model keeps its previous group's value
        e.fieldFlags = (e.fieldFlags & ~kPassMarks) | kept;
    }
    return r;
}

void TotalsPrepass::markUsedFields() {
    for (auto& f : model_.fields) f->fieldFlags |= kFfUsed;
    model_.MarkLinkFieldsUsed();
}

void TotalsPrepass::propagateUsedMarks() {
    // What a used total totals, and what a used calculation reads.
    for (bool more = true; more;) {
        // Repeats until nothing new is marked: a total of a calculation marks the calculation, and
        // the next round marks the fields it reads. Marks are only added here, so chains of totals
        // come to an end.
        model_.expressions().propagateUsedFields(model_);
        more = false;
        for (auto& f : model_.fields) {
            if (!f->isTotal() || !(f->fieldFlags & kFfUsed)) continue;
            FieldEntry* source = model_.GetFieldEntry(f->sourceIndex);
            if (source && !(source->fieldFlags & kFfUsed)) {
                source->fieldFlags |= kFfUsed;
                more = true;
            }
        }
    }
    model_.MarkLinkFieldsUsed();
}

void TotalsPrepass::resetTotals() {
    for (int i : totals_) {
        fields_.resetTotal(i);
        giveValue(i);
    }
    std::fill(groupValues_.begin(), groupValues_.end(), std::string(kGroupValueSize, '\0'));
    for (auto& groups : groupTotals_) groups.clear();
    // With no record stamped and none seen, the next record runs startRecord again but only saves
    // its group values; there is nothing earlier to break against.
    stamp_ = ~0u;
    seen_ = false;
}

void TotalsPrepass::markGroupsBreaking() {
    for (auto& g : doc_.groups) {
        if (g.field == -1) break;
        g.flags2 |= 1;
    }
}

EngineError TotalsPrepass::evaluateLevel(int level) { return model_.EvaluateGroupLevelFields(level); }

// A viewer's filter on pre-processed totals, like a query on running totals,
// picks whole groups once their totals are known.
bool TotalsPrepass::filterUsesTotals() {
    return model_.controlFilterUsesTotals || QueryUsesRunningTotals(model_, model_.query.code.bytes());
}

bool TotalsPrepass::levelBreaks(int level) const {
    return level >= 0 && level < kMaxGroups && (doc_.groups[static_cast<std::size_t>(level)].flags2 & 1);
}

void TotalsPrepass::takeValue(int i) {
    if (i < 0 || i >= fields_.count()) return;
    const FieldEntry* e = model_.fields[static_cast<std::size_t>(i)].get();
    // A duplicate without a value of its own reads the entry it duplicates.
    if (e->isDuplicate() && !e->value) e = model_.GetFieldEntry(e->sourceIndex);
    if (!e || !e->value || (e->valueState & kVsBlank) || e->isMemo()) {
        fields_.setNull(i);
        return;
    }
    const std::uint32_t type = e->valueType();
    if (type & kFfNumeric)
        fields_.setNumber(i, e->numberValue(), exactIntegerOf(e->value, model_.GetFieldValueSize(*e)));
    else if (type & (kFfDateTime | kFfTime))
        fields_.setDateTime(i, e->dayValue(), e->timeValue());
    else if (type & kFfDate)
        fields_.setDate(i, e->dayValue());
    else if (type & kFfLogical)
        fields_.setLogical(i, e->logicalValue());
    else
        fields_.setText(i, e->textValue());
}

void TotalsPrepass::giveValue(int i) {
    FieldEntry& e = *model_.fields[static_cast<std::size_t>(i)];
    if (!e.value) return;
    const RunField& f = fields_.at(i);
    // Copies no more than the smaller of the two buffers holds. Text gets a terminating zero in
    // the last byte copied, and only the low three state bits come from the run field.
    const std::size_t size = std::min<std::size_t>(f.current.size(), model_.GetFieldValueSize(e));
    if (size == 0) return;
    std::memcpy(e.value, f.current.data(), size);
    if (!(e.valueType() & (kFfNumeric | kFfDate | kFfDateTime | kFfTime | kFfLogical))) e.value[size - 1] = 0;
    e.valueState = static_cast<std::uint8_t>((e.valueState & ~0x07u) | (f.state & 0x07u));
}

EngineError TotalsPrepass::startRecord() {
    // This must come first: the resets below and the additions after them overwrite the value
    // being kept.
    for (int i : totals_) model_.KeepPreviousValue(*model_.fields[static_cast<std::size_t>(i)]);
    // The groups break as the printing pass finds them (every level is
    // compared, so that both passes close the same groups).
    int breakLevel = -1;
    const int groups = static_cast<int>(groupValues_.size());
    for (int g = 0; g < groups; ++g) {
        const int field = doc_.groups[static_cast<std::size_t>(g)].field;
        if (field < 0 || field >= fields_.count()) break;
        takeValue(field);
        auto& saved = groupValues_[static_cast<std::size_t>(g)];
        auto* buffer = reinterpret_cast<std::uint8_t*>(saved.data());
        // The outermost changed level breaks every level inside it. With three groups and a change
        // at level 1, levels 1 and 2 are flagged and level 0 is not. Once a break is found the
        // comparison is skipped, but each group's new value is still saved for the next record.
        if (breakLevel < 0 && seen_ && fields_.compareWithBuffer(field, buffer) != 0) breakLevel = g;
        if (breakLevel >= 0) doc_.groups[static_cast<std::size_t>(g)].flags2 |= 1;
        fields_.copyToBuffer(field, buffer);
    }
    seen_ = true;
    if (breakLevel < 0) return EngineError::Ok;
    // The closing groups' own calculations and totals of totals, then
    // their totals start again.
    for (int level = groups - 1; level >= breakLevel; --level)
        if (const EngineError r = model_.EvaluateGroupLevelFields(level); r != EngineError::Ok) return r;
    for (int i : totals_) {
        const int level = fields_.at(i).total.level;
        if (level < kMaxGroups && levelBreaks(level)) {
            fields_.resetTotal(i);
            giveValue(i);
        }
    }
    return EngineError::Ok;
}

EngineError TotalsPrepass::onRecordRead(FieldEntry* total, RecordHookKind kind) {
    // The hook can be called several times for one record; the stamp lets startRecord run once. It
    // goes before the addition, so a total whose group just broke starts again with this record
    // included.
    if (model_.run.deliveredRecords != stamp_) {
        stamp_ = model_.run.deliveredRecords;
        if (const EngineError r = startRecord(); r != EngineError::Ok) return r;
    }
    if (kind != RecordHookKind::TotalHolds || !total || !isPreprocessedTotal(*total)) return EngineError::Ok;
    const int i = model_.GetFieldIndex(total);
    if (i < 0 || i >= fields_.count() || !fields_.at(i).isTotal) return EngineError::Ok;
    const RunTotal& t = fields_.at(i).total;
    // A frequency below kEveryRecord is a group level: the total then adds a record only when that
    // group is flagged as breaking.
    if (t.frequency < kEveryRecord && !levelBreaks(t.frequency)) return EngineError::Ok;
    takeValue(t.source);
    fields_.accumulate(i);
    giveValue(i);
    return EngineError::Ok;
}

EngineError TotalsPrepass::addIntoGroupTotals(FieldEntry& total, std::uint32_t group) {
    const int i = model_.GetFieldIndex(&total);
    if (i < 0 || i >= static_cast<int>(totalPosition_.size()) || totalPosition_[static_cast<std::size_t>(i)] < 0)
        return EngineError::Ok;
    auto& groups = groupTotals_[static_cast<std::size_t>(totalPosition_[static_cast<std::size_t>(i)])];
    // Group numbers may arrive in any order: group 3 on an empty list makes four places, and 0 to
    // 2 stay unstarted until their first record.
    if (groups.size() <= group) groups.resize(static_cast<std::size_t>(group) + 1);
    GroupValue& g = groups[group];
    RunField& f = fields_.at(i);
    // The group's value takes the field's place while the record is added,
    // as the running total of that group alone would add it.
    if (!g.started) {
        fields_.resetTotal(i);
        g.started = true;
    } else {
        f.total = g.total;
        f.current = g.current;
        f.state = g.state;
    }
    takeValue(f.total.source);
    fields_.accumulate(i);
    giveValue(i);
    // Saves the state for this group's next record, since another group may use the same run field
    // in between.
    g.total = f.total;
    g.current = f.current;
    g.state = f.state;
    return EngineError::Ok;
}

}  // namespace kz::run
