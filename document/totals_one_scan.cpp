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
#include "services/number_value.h"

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

// Copies a value: most are numbers, whose bytes copy in place.
void copyValue(std::uint8_t* to, const std::uint8_t* from, std::size_t size) {
    if (size == kNumberValueBytes)
        std::memcpy(to, from, kNumberValueBytes);
    else
        std::memcpy(to, from, size);
}

std::size_t memoryBudget(const CKzComposite& model) { return 4 * recordSortPoolSize(model.settings.sortPoolSize); }

// The scan itself: the records' groups, the totals added into them, and
// the blocks written in key order.
class OneScan {
public:
    OneScan(CKzComposite& model, const OneScanPlan& plan)
        : model_(model), plan_(plan), run_(*model.runHooks), groupCount_(static_cast<int>(plan.groupFields.size())) {}

    // Sizes and places, found once: the totals' places in their groups'
    // value blocks (which start with the totals as the pass reset them),
    // the layout of a pending record, the key parts, and the totals each
    // table of the relation tree feeds.
    void prepare();
    // The records must be read in group order after all.
    bool fallsBack() const { return fallBack_; }
    // One accepted record: its group, then the totals whose condition holds
    // for it, taken as the record delivery gives them to a run (those of
    // the tables that read a record for it, in relation-tree order).
    EngineError addRecord();
    OneScanResult write(EngineError& error);

private:
    static constexpr std::uint32_t kNoPlace = ~0u;
    // The totals in the chains of one table of the relation tree.
    struct Feed {
        const TableSlot* table = nullptr;
        std::vector<int> ordinals;
    };
    // A group field's part of the key: whether the value is current, its
    // state bits, then its value's bytes (a text up to its end, the rest
    // of its size zeros), ending at end.
    struct KeyPart {
        const FieldEntry* field = nullptr;
        std::uint32_t size = 0;
        std::uint32_t end = 0;
        bool text = false;
        // Of a table whose record may stay from the one before (not the
        // master's, nor a calculation): asked at each record.
        bool asksChanged = false;
    };

    void enterRecord();
    EngineError addTotal(int ordinal);
    // The current record's key: each group field's part at a fixed place.
    void buildKey();
    void keep(std::size_t ordinal, std::uint32_t group) {
        const FieldEntry* e = plan_.totals[ordinal];
        std::uint8_t* at = groups_.values(group) + offset_[ordinal];
        copyValue(at, e->value, size_[ordinal]);
        at[size_[ordinal]] = e->valueState;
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
    std::vector<std::vector<std::uint8_t>> start_;  // by depth: the values a new group starts with
    std::vector<std::uint32_t> offset_, size_;      // by total: place and value size in its group's block
    std::vector<FieldEntry*> source_;               // by total: the entry it adds, or null
    // By total: its byte in a pending record (an outer total's, which says
    // whether the record added into it), and where its source's state and
    // value stand there; kNoPlace for none.
    std::vector<std::uint32_t> flagAt_, sourceAt_, sourceSize_;
    std::vector<int> outer_;  // the outer totals, in flag order
    // The outer totals' sources, each once, with their places in a pending
    // record.
    struct Source {
        FieldEntry* entry = nullptr;
        std::uint32_t at = 0, size = 0;
    };
    std::vector<Source> sources_;
    // Every outer total adds every record (none has a condition, all are
    // fed by the master table): a pending record holds no flags, only the
    // sources.
    bool outerAlways_ = false;
    std::vector<std::uint8_t> replayed_;  // by outer total: it added in the group being replayed
    std::vector<Feed> feeds_;
    std::vector<KeyPart> keyParts_;
    std::size_t keyBytes_ = 0;                     // a key's length
    std::uint32_t current_ = TotalsGroups::kNone;  // the current record's innermost group
    std::vector<std::uint32_t> innermost_;         // the innermost groups in the order found
    std::vector<std::uint8_t> key_, record_;
    std::uint8_t* pending_ = nullptr;  // the current record's pending record, once it has one
    std::uint32_t chunksSeen_ = 0;     // the memory was last measured at this many chunks
    SortState sort_;
    std::size_t budget_ = 0;
    bool fallBack_ = false;
};

void OneScan::prepare() {
    const std::size_t count = plan_.totals.size();
    std::vector<int> ordinal(model_.fields.size(), -1);  // by field index
    start_.assign(static_cast<std::size_t>(groupCount_) + 1, {});
    offset_.clear();
    size_.clear();
    source_.clear();
    flagAt_.assign(count, kNoPlace);
    sourceAt_.assign(count, kNoPlace);
    sourceSize_.assign(count, 0);
    outer_.clear();
    for (std::size_t t = 0; t < count; ++t) {
        FieldEntry* e = plan_.totals[t];
        ordinal[static_cast<std::size_t>(model_.GetFieldIndex(e))] = static_cast<int>(t);
        auto& start = start_[static_cast<std::size_t>(plan_.depth[t])];
        const std::uint32_t size = model_.GetFieldValueSize(*e);
        offset_.push_back(static_cast<std::uint32_t>(start.size()));
        size_.push_back(size);
        start.insert(start.end(), e->value, e->value + size);
        start.push_back(e->valueState);
        source_.push_back(sourceOf(*e));
        if (plan_.depth[t] != groupCount_) {
            flagAt_[t] = static_cast<std::uint32_t>(outer_.size());
            outer_.push_back(static_cast<int>(t));
        }
    }

    keyParts_.clear();
    std::uint32_t keyBytes = 0;
    for (const FieldEntry* e : plan_.groupFields) {
        const std::uint32_t size = model_.GetFieldValueSize(*e);
        keyBytes += 2 + size;
        const bool asksChanged = e->tableSlot != 0 && e->tableSlot < 128 && !e->isUserDefined();
        keyParts_.push_back({e, size, keyBytes, isCharacter(*e), asksChanged});
    }
    key_.assign(keyBytes + 8, 0);  // room for the last part's whole words
    keyBytes_ = keyBytes;

    // The totals each table's chains hold, as the record delivery walks
    // them (those outside the evaluation mask, which stands still while the
    // tables are read, left out).
    feeds_.clear();
    auto addChain = [&](Feed& feed, const FieldEntry* e) {
        for (std::size_t steps = 0; e && steps <= model_.fields.size(); e = e->evalNext, ++steps) {
            const int i = model_.GetFieldIndex(e);
            if (i >= 0 && ordinal[static_cast<std::size_t>(i)] >= 0 && !e->isDuplicate() && model_.InEvaluationMask(*e))
                feed.ordinals.push_back(ordinal[static_cast<std::size_t>(i)]);
        }
    };
    model_.ResetRelationTreeWalk();
    while (TableSlot* t = model_.NextTableInRelationTree()) {
        Feed feed{t, {}};
        addChain(feed, t->fieldChain >= 0 ? model_.GetFieldEntry(t->fieldChain) : nullptr);
        if (!t->firstChild) addChain(feed, model_.chains.afterTablesChain);
        if (!feed.ordinals.empty()) feeds_.push_back(std::move(feed));
    }

    // A pending record: a byte per outer total unless every one adds every
    // record, then each of their sources once (state and value).
    outerAlways_ = !outer_.empty();
    for (const int t : outer_) {
        const FieldEntry& total = *plan_.totals[static_cast<std::size_t>(t)];
        const bool inMaster = !feeds_.empty() && feeds_.front().table == model_.Slot(0) &&
                              std::find(feeds_.front().ordinals.begin(), feeds_.front().ordinals.end(), t) !=
                                  feeds_.front().ordinals.end();
        if (!inMaster || !total.totalCondCode.empty()) outerAlways_ = false;
    }
    std::uint32_t pendingSize = outerAlways_ ? 0 : static_cast<std::uint32_t>(outer_.size());
    sources_.clear();
    for (const int ordinal : outer_) {
        const auto t = static_cast<std::size_t>(ordinal);
        FieldEntry* s = source_[t];
        if (!s) continue;
        sourceSize_[t] = model_.GetFieldValueSize(*s);
        const auto same = std::find_if(sources_.begin(), sources_.end(), [&](const Source& o) { return o.entry == s; });
        if (same != sources_.end()) {
            sourceAt_[t] = same->at;
            continue;
        }
        sourceAt_[t] = pendingSize;
        sources_.push_back({s, pendingSize, sourceSize_[t]});
        pendingSize += 1 + sourceSize_[t];
    }
    budget_ = memoryBudget(model_);
    // Room for as many pending records as the memory allows, reserved at
    // once and backed as it fills.
    const TableSlot* master = model_.Slot(0);
    if (!groups_.setPending(pendingSize, outer_.empty() ? 0 : budget_, master ? master->recordCount : 0))
        fallBack_ = true;
    replayed_.assign(outer_.size(), 0);

    sort_.keyTypes.clear();
    for (const FieldEntry* e : plan_.groupFields) sort_.keyTypes.push_back(sortKeyType(e->fieldFlags));
    sort_.ascending = plan_.ascending;
    sort_.caseCombined = model_.compare.sortCaseCombined != 0;
    sort_.useSortOrder = sortOrderTables() != nullptr;
    sort_.headerSize = 8;
}

void OneScan::buildKey() {
    std::uint8_t* out = key_.data();
    for (const KeyPart& part : keyParts_) {
        const FieldEntry* e = part.field;
        *out++ = !part.asksChanged || model_.FieldMayHaveChanged(*e) ? 1 : 0;
        *out++ = e->valueState & 0x07;
        if (part.text && part.size < 8)
            copyShortKeyText(out, e->value, part.size);
        else if (part.text)
            copyKeyText(out, e->value, part.size);
        else
            copyValue(out, e->value, part.size);
        out += part.size;
    }
}

void OneScan::enterRecord() {
    buildKey();
    const std::span<const std::uint8_t> key(key_.data(), keyBytes_);
    bool created = false;
    const auto depth = static_cast<std::uint8_t>(groupCount_);
    const std::uint32_t g = groups_.find(depth, key, TotalsGroups::kNone, start_[depth], created);
    current_ = g;
    if (created) {
        // A new innermost group: the groups it lies in, found or added from
        // the report outwards in, by the leading parts of its key.
        std::size_t end = 0;
        std::uint32_t parent = TotalsGroups::kNone;
        for (int d = 0; d < groupCount_; ++d) {
            bool added = false;
            parent = groups_.find(static_cast<std::uint8_t>(d), key.first(end), parent,
                                  start_[static_cast<std::size_t>(d)], added);
            end = keyParts_[static_cast<std::size_t>(d)].end;
        }
        groups_.at(g).parent = parent;
        innermost_.push_back(g);
        // Its key as the record sort compares it.
        record_.assign(8, 0);
        for (std::size_t k = 0; k < keyParts_.size(); ++k) {
            const FieldEntry* e = keyParts_[k].field;
            const std::size_t at = record_.size();
            record_.resize(at + sortKeySize(sort_.keyTypes[k], e));
            record_.resize(at + putSortKey(model_, sort_.keyTypes[k], e, record_.data() + at));
        }
        putSortRecordWord(record_.data(), static_cast<std::uint32_t>(record_.size()));
        groups_.setSortRecord(g, record_);
        if (groups_.bytes() > budget_) fallBack_ = true;
    }
    ++groups_.at(g).records;
    pending_ = nullptr;
}

EngineError OneScan::addRecord() {
    enterRecord();
    if (fallBack_) return EngineError::Stopped;
    for (const Feed& feed : feeds_) {
        if (!model_.IsTableVisited(*feed.table)) {
            // The master table was taken to read a record for every
            // composite record.
            if (outerAlways_ && feed.table == model_.Slot(0)) {
                fallBack_ = true;
                return EngineError::Stopped;
            }
            continue;
        }
        for (const int ordinal : feed.ordinals) {
            FieldEntry& total = *plan_.totals[static_cast<std::size_t>(ordinal)];
            if (!total.totalCondCode.empty() && !model_.TotalConditionHolds(total)) continue;
            if (const EngineError r = addTotal(ordinal); r != EngineError::Ok) return r;
        }
    }
    return EngineError::Ok;
}

EngineError OneScan::addTotal(int ordinal) {
    const auto t = static_cast<std::size_t>(ordinal);
    const std::uint32_t innermost = current_;
    if (flagAt_[t] == kNoPlace) {
        // Its records come in group order within the group as well: added
        // at once.
        const EngineError r = run_.addIntoGroupTotals(*plan_.totals[t], innermost);
        keep(t, innermost);
        return r;
    }
    // An outer group's total adds its records in the order of the inner
    // groups, known only once they are sorted: the value it adds is kept
    // with the innermost group until then.
    if (!pending_) {
        pending_ = groups_.addPending(innermost);
        if (!pending_) {
            fallBack_ = true;
            return EngineError::Stopped;
        }
        if (outerAlways_) {
            for (const Source& s : sources_) {
                pending_[s.at] = s.entry->valueState;
                copyValue(pending_ + s.at + 1, s.entry->value, s.size);
            }
        } else {
            for (std::size_t k = 0; k < outer_.size(); ++k) pending_[k] = 0;
        }
        if (groups_.chunks() != chunksSeen_) {
            chunksSeen_ = groups_.chunks();
            if (groups_.bytes() > budget_) {
                fallBack_ = true;
                return EngineError::Stopped;
            }
        }
    }
    if (outerAlways_) return EngineError::Ok;
    pending_[flagAt_[t]] = 1;
    if (const std::uint32_t at = sourceAt_[t]; at != kNoPlace) {
        const FieldEntry* s = source_[t];
        pending_[at] = s->valueState;
        copyValue(pending_ + at + 1, s->value, sourceSize_[t]);
    }
    return EngineError::Ok;
}

EngineError OneScan::replayPending(std::uint32_t innermost) {
    std::array<std::uint32_t, kMaxGroups + 1> around{};
    for (int d = 0; d <= groupCount_; ++d) around[static_cast<std::size_t>(d)] = ancestor(innermost, d);
    EngineError r = EngineError::Ok;
    groups_.forEachPending(innermost, [&](const std::uint8_t* pending) {
        if (outerAlways_)
            for (const Source& s : sources_) {
                s.entry->valueState = pending[s.at];
                copyValue(s.entry->value, pending + s.at + 1, s.size);
            }
        for (std::size_t k = 0; k < outer_.size(); ++k) {
            const auto t = static_cast<std::size_t>(outer_[k]);
            if (!outerAlways_) {
                if (!pending[k]) continue;
                if (const std::uint32_t at = sourceAt_[t]; at != kNoPlace) {
                    FieldEntry* s = source_[t];
                    s->valueState = pending[at];
                    copyValue(s->value, pending + at + 1, sourceSize_[t]);
                }
            }
            const std::uint32_t group = around[static_cast<std::size_t>(plan_.depth[t])];
            if ((r = run_.addIntoGroupTotals(*plan_.totals[t], group)) != EngineError::Ok) return false;
            replayed_[k] = 1;
        }
        return true;
    });
    // The outer groups are the same for all of the group's records: their
    // values are kept once, after its last record.
    for (std::size_t k = 0; k < outer_.size(); ++k) {
        if (!replayed_[k]) continue;
        replayed_[k] = 0;
        const auto t = static_cast<std::size_t>(outer_[k]);
        keep(t, around[static_cast<std::size_t>(plan_.depth[t])]);
    }
    return r;
}

void OneScan::load(std::uint32_t innermost) {
    const std::span<const std::uint8_t> key = groups_.key(innermost);
    std::size_t at = 0;
    for (std::size_t k = 0; k < keyParts_.size(); ++k) {
        FieldEntry* e = plan_.groupFields[k];
        const std::uint8_t state = key[at + 1];
        const std::size_t end = keyParts_[k].end;
        at += 2;
        std::memcpy(e->value, key.data() + at, end - at);
        e->valueState = static_cast<std::uint8_t>((e->valueState & ~0x07u) | state);
        at = end;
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
        if (model.expressions().analyzeCode(model, t.totalCondCode, nullptr).attributes & kOrderDependent) return false;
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
    std::vector<const FieldEntry*> sources;
    for (std::size_t t = 0; t < plan.totals.size(); ++t) {
        if (plan.depth[t] == groups) continue;
        ++perRecord;
        const FieldEntry* s = model.GetFieldEntry(plan.totals[t]->sourceIndex);
        if (s && std::find(sources.begin(), sources.end(), s) == sources.end()) {
            sources.push_back(s);
            perRecord += 1 + model.GetFieldValueSize(*s);
        }
    }
    const TableSlot* master = model.Slot(0);
    if (master && perRecord * master->recordCount > memoryBudget(model)) return std::nullopt;
    return plan;
}

OneScanResult AddTotalsInOneScan(CKzComposite& model, TotalsPassHooks& hooks, const OneScanPlan& plan,
                                 EngineError& error) {
    // The scan feeds the totals itself (no run takes the records), and
    // nothing it evaluates reads the previous record's values.
    const std::int32_t runSwitch = model.run.runSwitch;
    model.run.runSwitch = 0;
    OneScan scan(model, plan);
    scan.prepare();
    model.engine.previousUnread = true;
    EngineError r = EngineError::Ok;
    while (!scan.fallsBack() && (r = model.ReadUntilAccepted(hooks.readCallback())) == EngineError::Ok) {
        if ((r = scan.addRecord()) != EngineError::Ok) break;
        // A total's condition that fails to evaluate stops the pass as the
        // record delivery would.
        if ((r = model.engine.lastError) != EngineError::Ok) break;
        hooks.setRecordReadState(1);
        hooks.recordSelected();
    }
    model.engine.previousUnread = false;
    model.run.runSwitch = runSwitch;
    if (scan.fallsBack()) return OneScanResult::GroupOrder;
    if (r != EngineError::NoMoreRecords) {
        error = r;
        return OneScanResult::Failed;
    }
    return scan.write(error);
}

}  // namespace kz::doc
