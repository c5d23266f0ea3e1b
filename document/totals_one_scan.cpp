#include "document/totals_one_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_set>

#include "document/record_sort.h"
#include "document/selected_records_sort.h"
#include "document/totals_groups.h"
#include "document/totals_pass.h"
#include "model/composite.h"
#include "services/collation.h"

namespace kz::doc {

namespace {

// Fields whose value rests on more than the record itself.
constexpr std::uint32_t kOrderDependent = kFfPrevDepend | kFfTotalDerived | kFfRecordNumberDepend | kFfPageDepend;
// The longest group text the run tells apart at a break.
constexpr std::uint32_t kLongestGroupText = 255;

bool isCharacter(const FieldEntry& e) { return e.valueType() == 0 && !e.isMemo(); }

bool isDataField(const FieldEntry& e) {
    return !(e.fieldFlags & (kFfCalculation | kFfUserDefined | kFfDuplicate)) && !e.isTotal() &&
           e.tableSlot < kMaxTables;
}

// The master table, or a table reached from it through relations that
// find one record each.
bool oneToOne(const CKzComposite& model, int slot) {
    const TableSlot* master = model.Slot(0);
    const TableSlot* t = model.Slot(slot);
    for (int guard = 0; t && t != master && guard < kMaxTables; ++guard, t = t->parent ? t->parent : master)
        if (t->relationFlags & kRelScan) return false;
    return t && t == master;
}

// The record sort's keys for the report, without changing what building
// them marks in the model.
bool sortKeysAreGroupFields(CKzComposite& model, const OneScanPlan& plan, std::vector<std::uint8_t>& ascending) {
    std::vector<std::uint32_t> flags;
    flags.reserve(model.fields.size());
    for (const auto& f : model.fields) flags.push_back(f->fieldFlags);
    const bool byTotals = model.sortByTotals;
    const EngineError lastError = model.engine.lastError;
    std::array<FieldEntry*, kMaxSortFields + 1> keys{};
    std::array<std::uint16_t, kMaxSortFields> directions{};
    const int built = model.BuildSortKeys(keys, directions);
    for (std::size_t i = 0; i < flags.size(); ++i) model.fields[i]->fieldFlags = flags[i];
    model.sortByTotals = byTotals;
    model.engine.lastError = lastError;
    if (built != -1) return false;
    std::size_t n = 0;
    while (n < keys.size() && keys[n]) ++n;
    if (n != plan.groupFields.size()) return false;
    ascending.clear();
    for (std::size_t k = 0; k < n; ++k) {
        if (keys[k] != plan.groupFields[k]) return false;
        ascending.push_back(directions[k] != 0);
    }
    return true;
}

// The entries evaluated at breaks (group levels, the page, the report).
std::unordered_set<const FieldEntry*> evaluatedAtBreaks(const CKzComposite& model) {
    std::unordered_set<const FieldEntry*> out;
    auto walk = [&](const FieldEntry* e) {
        for (std::size_t steps = 0; e && steps <= model.fields.size(); e = e->evalNext, ++steps) out.insert(e);
    };
    for (const FieldEntry* first : model.chains.levelChains) walk(first);
    walk(model.chains.pageChain);
    walk(model.chains.reportChain);
    return out;
}

std::size_t memoryBudget(const CKzComposite& model) { return 4 * recordSortPoolSize(model.settings.sortPoolSize); }

// The scan itself: the records' groups, the totals added into them, and
// the blocks written in key order.
class OneScan : public RunHooks {
public:
    OneScan(CKzComposite& model, const OneScanPlan& plan, RunHooks& run)
        : model_(model), plan_(plan), run_(run), groupCount_(static_cast<int>(plan.groupFields.size())) {}

    // The totals' places in their groups' value blocks; the value blocks
    // start with the totals as the pass reset them.
    void prepare() {
        ordinal_.assign(model_.fields.size(), -1);
        start_.assign(static_cast<std::size_t>(groupCount_) + 1, {});
        offset_.clear();
        size_.clear();
        for (std::size_t t = 0; t < plan_.totals.size(); ++t) {
            FieldEntry* e = plan_.totals[t];
            ordinal_[static_cast<std::size_t>(model_.GetFieldIndex(e))] = static_cast<int>(t);
            auto& start = start_[static_cast<std::size_t>(plan_.depth[t])];
            const std::uint32_t size = model_.GetFieldValueSize(*e);
            offset_.push_back(static_cast<std::uint32_t>(start.size()));
            size_.push_back(size);
            start.insert(start.end(), e->value, e->value + size);
            start.push_back(e->valueState);
        }
        path_.assign(static_cast<std::size_t>(groupCount_) + 1, TotalsGroups::kNone);
        sort_.keyTypes.clear();
        for (const FieldEntry* e : plan_.groupFields) sort_.keyTypes.push_back(sortKeyType(e->fieldFlags));
        sort_.ascending = plan_.ascending;
        sort_.caseCombined = model_.compare.sortCaseCombined != 0;
        sort_.useSortOrder = sortOrderTables() != nullptr;
        sort_.headerSize = 8;
        budget_ = memoryBudget(model_);
    }

    bool overBudget() const { return overBudget_; }

    // The record hook while the scan reads: the record's group, then the
    // totals whose condition holds for it.
    EngineError onRecordRead(FieldEntry* total, RecordHookKind kind) override {
        if (kind == RecordHookKind::RecordAccepted) return enterRecord();
        if (kind == RecordHookKind::TotalHolds && total) return addTotal(*total);
        return EngineError::Ok;
    }
    std::string formatFieldValue(const FieldEntry& e, const std::uint8_t* v, int width) override {
        return run_.formatFieldValue(e, v, width);
    }
    int findFontEntry(std::string_view face) override { return run_.findFontEntry(face); }
    void formatCodeApplied(int font, unsigned letters) override { run_.formatCodeApplied(font, letters); }
    int totalsReloadLevel() override { return run_.totalsReloadLevel(); }
    bool keepsGroupTotals() const override { return run_.keepsGroupTotals(); }
    EngineError addIntoGroupTotals(FieldEntry& total, std::uint32_t group) override {
        return run_.addIntoGroupTotals(total, group);
    }

    OneScanResult write(EngineError& error);

private:
    EngineError enterRecord();
    EngineError addTotal(FieldEntry& total);
    void buildKey();
    void keep(int ordinal, std::uint32_t group) {
        const FieldEntry* e = plan_.totals[static_cast<std::size_t>(ordinal)];
        std::uint8_t* at = groups_.values(group) + offset_[static_cast<std::size_t>(ordinal)];
        const std::uint32_t size = size_[static_cast<std::size_t>(ordinal)];
        std::memcpy(at, e->value, size);
        at[size] = e->valueState;
    }
    // The entry whose value a total adds (the run reads a duplicate's
    // source when the duplicate has no buffer of its own).
    FieldEntry* sourceOf(const FieldEntry& total) const {
        FieldEntry* s = model_.GetFieldEntry(total.sourceIndex);
        if (s && s->isDuplicate() && !s->value) s = model_.GetFieldEntry(s->sourceIndex);
        return s && s->value ? s : nullptr;
    }
    std::uint32_t ancestor(std::uint32_t group, int depth) const {
        while (group != TotalsGroups::kNone && groups_.at(group).depth > depth) group = groups_.at(group).parent;
        return group;
    }
    // A group's values in the entries, as they stood at its last record.
    void load(std::uint32_t innermost);
    EngineError replayPending(std::uint32_t innermost);

    CKzComposite& model_;
    const OneScanPlan& plan_;
    RunHooks& run_;
    const int groupCount_;
    TotalsGroups groups_;
    std::vector<int> ordinal_;                      // by field index: the total's place in the plan, -1 none
    std::vector<std::vector<std::uint8_t>> start_;  // by depth: the values a new group starts with
    std::vector<std::uint32_t> offset_, size_;      // by total: place and value size in its group's block
    std::vector<std::uint32_t> path_;               // the current record's group at each depth
    std::vector<std::uint32_t> innermost_;          // the innermost groups in the order found
    std::vector<std::uint8_t> key_, record_, pending_;
    SortState sort_;
    std::size_t budget_ = 0;
    bool overBudget_ = false;
};

// Each group field's part of the key: whether the value is current, its
// state bits, and its bytes (a text up to its end, with the end).
void OneScan::buildKey() {
    key_.clear();
    for (const FieldEntry* e : plan_.groupFields) {
        key_.push_back(model_.FieldMayHaveChanged(*e) ? 1 : 0);
        key_.push_back(e->valueState & 0x07);
        const std::uint32_t size = model_.GetFieldValueSize(*e);
        const std::uint8_t* v = e->value;
        if (isCharacter(*e)) {
            const std::size_t n = ::strnlen(reinterpret_cast<const char*>(v), size);
            key_.insert(key_.end(), v, v + n);
            key_.push_back(0);
        } else {
            key_.insert(key_.end(), v, v + size);
        }
    }
}

EngineError OneScan::enterRecord() {
    buildKey();
    bool created = false;
    const auto depth = static_cast<std::uint8_t>(groupCount_);
    std::uint32_t g = groups_.find(depth, key_, TotalsGroups::kNone, start_[depth], created);
    if (!created) {
        for (int d = groupCount_; d >= 0; --d, g = groups_.at(g).parent) path_[static_cast<std::size_t>(d)] = g;
    } else {
        // A new innermost group: the groups it lies in, found or added from
        // the report outwards in, by the leading parts of its key.
        std::size_t end = 0;
        std::uint32_t parent = TotalsGroups::kNone;
        for (int d = 0; d < groupCount_; ++d) {
            bool added = false;
            parent = groups_.find(static_cast<std::uint8_t>(d), std::span(key_.data(), end), parent,
                                  start_[static_cast<std::size_t>(d)], added);
            path_[static_cast<std::size_t>(d)] = parent;
            // Past this depth's field: current and state bytes, the value.
            const FieldEntry* e = plan_.groupFields[static_cast<std::size_t>(d)];
            end += 2;
            end += isCharacter(*e) ? std::strlen(reinterpret_cast<const char*>(key_.data() + end)) + 1
                                   : model_.GetFieldValueSize(*e);
        }
        groups_.at(g).parent = parent;
        path_[depth] = g;
        innermost_.push_back(g);
        // Its key as the record sort compares it.
        record_.assign(8, 0);
        for (std::size_t k = 0; k < plan_.groupFields.size(); ++k) {
            const FieldEntry* e = plan_.groupFields[k];
            const std::size_t at = record_.size();
            record_.resize(at + sortKeySize(sort_.keyTypes[k], e));
            record_.resize(at + putSortKey(model_, sort_.keyTypes[k], e, record_.data() + at));
        }
        putSortRecordWord(record_.data(), static_cast<std::uint32_t>(record_.size()));
        groups_.setSortRecord(g, record_);
        if (groups_.bytes() > budget_) overBudget_ = true;
    }
    ++groups_.at(path_[depth]).records;
    return overBudget_ ? EngineError::Stopped : EngineError::Ok;
}

EngineError OneScan::addTotal(FieldEntry& total) {
    const int i = model_.GetFieldIndex(&total);
    const int ordinal =
        i >= 0 && static_cast<std::size_t>(i) < ordinal_.size() ? ordinal_[static_cast<std::size_t>(i)] : -1;
    if (ordinal < 0) return EngineError::Ok;
    const int depth = plan_.depth[static_cast<std::size_t>(ordinal)];
    const std::uint32_t innermost = path_[static_cast<std::size_t>(groupCount_)];
    if (depth == groupCount_) {
        // Its records come in group order within the group as well: added
        // at once.
        const EngineError r = run_.addIntoGroupTotals(total, innermost);
        keep(ordinal, innermost);
        return r;
    }
    // An outer group's total adds its records in the order of the inner
    // groups, known only once they are sorted: the value it adds is kept
    // with the innermost group until then.
    pending_.clear();
    pending_.push_back(static_cast<std::uint8_t>(ordinal));
    pending_.push_back(static_cast<std::uint8_t>(ordinal >> 8));
    if (const FieldEntry* s = sourceOf(total)) {
        pending_.push_back(s->valueState);
        pending_.insert(pending_.end(), s->value, s->value + model_.GetFieldValueSize(*s));
    }
    groups_.addPending(innermost, pending_);
    if (groups_.bytes() > budget_) {
        overBudget_ = true;
        return EngineError::Stopped;
    }
    return EngineError::Ok;
}

EngineError OneScan::replayPending(std::uint32_t innermost) {
    const std::vector<std::uint8_t> pending = std::move(groups_.at(innermost).pending);
    std::size_t at = 0;
    while (at + 2 <= pending.size()) {
        const int ordinal = pending[at] | pending[at + 1] << 8;
        at += 2;
        FieldEntry& total = *plan_.totals[static_cast<std::size_t>(ordinal)];
        if (FieldEntry* s = sourceOf(total)) {
            const std::uint32_t size = model_.GetFieldValueSize(*s);
            if (at + 1 + size > pending.size()) break;
            s->valueState = pending[at];
            std::memcpy(s->value, pending.data() + at + 1, size);
            at += 1 + size;
        }
        const std::uint32_t group = ancestor(innermost, plan_.depth[static_cast<std::size_t>(ordinal)]);
        if (const EngineError r = run_.addIntoGroupTotals(total, group); r != EngineError::Ok) return r;
        keep(ordinal, group);
    }
    return EngineError::Ok;
}

void OneScan::load(std::uint32_t innermost) {
    const std::span<const std::uint8_t> key = groups_.key(innermost);
    std::size_t at = 0;
    for (FieldEntry* e : plan_.groupFields) {
        const std::uint8_t state = key[at + 1];
        at += 2;
        const std::size_t n = isCharacter(*e) ? std::strlen(reinterpret_cast<const char*>(key.data() + at)) + 1
                                              : model_.GetFieldValueSize(*e);
        std::memcpy(e->value, key.data() + at, n);
        e->valueState = static_cast<std::uint8_t>((e->valueState & ~0x07u) | state);
        at += n;
    }
    for (std::size_t t = 0; t < plan_.totals.size(); ++t) {
        FieldEntry* e = plan_.totals[t];
        const std::uint8_t* v = groups_.values(ancestor(innermost, plan_.depth[t])) + offset_[t];
        std::memcpy(e->value, v, size_[t]);
        e->valueState = v[size_[t]];
    }
}

OneScanResult OneScan::write(EngineError& error) {
    if (innermost_.empty()) return OneScanResult::GroupOrder;
    std::vector<std::uint32_t> order = innermost_;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return SortRecordLess(sort_, groups_.sortRecord(a), groups_.sortRecord(b));
    });
    // Groups that the sort cannot tell apart would mingle their records in
    // reading order, as the sorted records do.
    for (std::size_t i = 1; i < order.size(); ++i)
        if (!SortRecordLess(sort_, groups_.sortRecord(order[i - 1]), groups_.sortRecord(order[i])))
            return OneScanResult::GroupOrder;

    std::uint32_t delivered = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (const EngineError r = replayPending(order[i]); r != EngineError::Ok) {
            error = r;
            return OneScanResult::Failed;
        }
        delivered += groups_.at(order[i]).records;
        if (i + 1 == order.size()) break;
        // The break before the next group's first record, as the pass over
        // the sorted records meets it: from the outermost group that
        // changes.
        int outermost = 0;
        while (outermost < groupCount_ && ancestor(order[i], outermost + 1) == ancestor(order[i + 1], outermost + 1))
            ++outermost;
        load(order[i]);
        model_.run.deliveredRecords = delivered + 1;
        model_.totals.writesCurrentValues = true;
        const EngineError r =
            model_.WriteBreakTotalsFrom(model_.totals.groupLevel[static_cast<std::size_t>(outermost)]);
        model_.totals.writesCurrentValues = false;
        if (r != EngineError::Ok) {
            error = r;
            return OneScanResult::Failed;
        }
    }
    load(order.back());
    model_.run.deliveredRecords = delivered;
    // As many reload questions as the pass over the records asks, one a
    // record.
    model_.totals.reloadCount = static_cast<std::int32_t>(delivered);
    return OneScanResult::Written;
}

}  // namespace

std::optional<OneScanPlan> PlanOneScan(CKzComposite& model) {
    if (!model.totals.oneScanAllowed || !model.runHooks->keepsGroupTotals()) return std::nullopt;
    const ReportOrder order = model.Order();
    if (model.delivery.componentsName.empty() || order.sortCount() == 0) return std::nullopt;
    const int groups = order.groupCount();
    if (groups == 0) return std::nullopt;

    OneScanPlan plan;
    for (int g = 0; g < groups; ++g) {
        FieldEntry* e = model.GetFieldEntry(order.groups[static_cast<std::size_t>(g)].field);
        if (!e || !isDataField(*e) || e->isMemo() || !oneToOne(model, e->tableSlot) ||
            model.totals.groupLevel[static_cast<std::size_t>(g)] < 0)
            return std::nullopt;
        if (isCharacter(*e) && model.GetFieldValueSize(*e) > kLongestGroupText) return std::nullopt;
        if (std::find(plan.groupFields.begin(), plan.groupFields.end(), e) != plan.groupFields.end())
            return std::nullopt;
        plan.groupFields.push_back(e);
    }
    if (!sortKeysAreGroupFields(model, plan, plan.ascending)) return std::nullopt;

    const std::unordered_set<const FieldEntry*> atBreaks = evaluatedAtBreaks(model);
    auto orderFree = [&](const FieldEntry& e) {
        return !(e.fieldFlags & kOrderDependent) && !(e.kindFlags & kKfSelfRef) && !atBreaks.count(&e);
    };
    auto conditionOrderFree = [&](FieldEntry& t) {
        if (t.totalCondCode.empty()) return true;
        if (model.expressions().analyzeCode(model, t.totalCondCode, nullptr).attributes & kOrderDependent)
            return false;
        const CodeReferences refs = model.expressions().codeReferences(t.totalCondCode);
        if (!refs.previousFields.empty()) return false;
        return std::all_of(refs.fields.begin(), refs.fields.end(), [&](int i) {
            const FieldEntry* e = model.GetFieldEntry(i);
            return !e || (!e->isTotal() && orderFree(*e));
        });
    };
    for (const TotalsLevel& level : model.totals.levels)
        for (const TotalsListItem& item : level.totals) {
            FieldEntry* t = item.entry;
            if (!t || t->isDuplicate() || !t->isTotal() || !(t->kindFlags & kKfPreTotal) || !orderFree(*t))
                return std::nullopt;
            if (const FieldEntry* s = model.GetFieldEntry(t->sourceIndex); s && (s->isTotal() || !orderFree(*s)))
                return std::nullopt;
            // Taken at every record (not only where a group breaks), under a
            // condition on the record alone.
            if (t->evalLevel < kMaxGroups || !conditionOrderFree(*t)) return std::nullopt;
            int depth = 0;
            if (t->totalLevel != 255) {
                if (t->totalLevel >= groups) return std::nullopt;
                depth = t->totalLevel + 1;
            }
            plan.totals.push_back(t);
            plan.depth.push_back(depth);
        }
    if (plan.totals.empty() || plan.totals.size() > 0xFFFF) return std::nullopt;
    auto isGroupField = [&](const FieldEntry* e) {
        return std::find(plan.groupFields.begin(), plan.groupFields.end(), e) != plan.groupFields.end();
    };
    auto isTotal = [&](const FieldEntry* e) {
        return std::find(plan.totals.begin(), plan.totals.end(), e) != plan.totals.end();
    };
    // The blocks hold nothing but group fields and these totals.
    for (const TotalsLevel& level : model.totals.levels) {
        if (level.sortField && !isGroupField(level.sortField) && !isTotal(level.sortField)) return std::nullopt;
        if (level.groupKeyField && !isGroupField(level.groupKeyField)) return std::nullopt;
    }
    // What the pass evaluates rests on the record alone.
    for (const auto& f : model.fields) {
        if (!(f->fieldFlags & (kFfUsed | kFfLinkField)) || f->isDuplicate()) continue;
        if (f->isTotal() ? !isTotal(f.get()) : !orderFree(*f)) return std::nullopt;
    }
    // The values an outer total still has to add wait in memory: refused
    // when every record's would not fit.
    std::size_t perRecord = 0;
    for (std::size_t t = 0; t < plan.totals.size(); ++t) {
        if (plan.depth[t] == groups) continue;
        const FieldEntry* s = model.GetFieldEntry(plan.totals[t]->sourceIndex);
        perRecord += 3 + (s ? model.GetFieldValueSize(*s) : 0);
    }
    const TableSlot* master = model.Slot(0);
    if (master && perRecord * master->recordCount > memoryBudget(model)) return std::nullopt;
    return plan;
}

OneScanResult AddTotalsInOneScan(CKzComposite& model, TotalsPassHooks& hooks, const OneScanPlan& plan,
                                 EngineError& error) {
    OneScan scan(model, plan, *model.runHooks);
    scan.prepare();
    RunHooks* const run = model.runHooks;
    model.runHooks = &scan;
    EngineError r = EngineError::Ok;
    while ((r = model.ReadUntilAccepted(hooks.readCallback())) == EngineError::Ok) {
        hooks.setRecordReadState(1);
        hooks.recordSelected();
    }
    model.runHooks = run;
    if (scan.overBudget()) return OneScanResult::GroupOrder;
    if (r != EngineError::NoMoreRecords) {
        error = r;
        return OneScanResult::Failed;
    }
    return scan.write(error);
}

}  // namespace kz::doc
