// The rules that keep a report's totals, query and sort and group orders
// consistent, and the level from which pre-processed totals are read again
// at a break.
#include <functional>

#include "model/composite.h"

namespace kz {

namespace {

bool isPreprocessed(const FieldEntry& e) { return (e.kindFlags & kKfPreTotal) != 0; }
// Takes in calculations derived from a total as well as totals themselves, whether pre-processed
// or not.
bool isTotalish(const FieldEntry& e) { return e.isTotal() || (e.fieldFlags & kFfTotalDerived); }

// A level by rank: the report first, every record last.
int levelRank(int level) {
    if (level == 255) return 0;
    if (level == 253) return 9;
    // Groups 0 to 7 become ranks 1 to 8, between the report's 0 and the record level's 9, so a
    // smaller rank is always further out.
    return level + 1;
}

}  // namespace

bool CKzComposite::HasPreprocessedTotals() const {
    for (const auto& f : fields)
        if (!f->isDuplicate() && isPreprocessed(*f)) return true;
    return false;
}

// Gives the entry itself or, for a calculation derived from a total, the total that FollowToTotal
// reaches. Null means that no pre-processed total was found, which callers read as a running total
// once they know the entry is totalish.
FieldEntry* CKzComposite::PreprocessedTotalOf(const FieldEntry& entry) const {
    if (entry.isTotal()) return isPreprocessed(entry) ? const_cast<FieldEntry*>(&entry) : nullptr;
    if (!(entry.fieldFlags & kFfTotalDerived)) return nullptr;
    FieldEntry* total = FollowToTotal(&entry);
    return total && isPreprocessed(*total) ? total : nullptr;
}

bool CKzComposite::IsRunningTotalRelatedField(int fieldIndex) const {
    const FieldEntry* e = GetFieldEntry(fieldIndex);
    // Without a pre-processed total in the report the answer is false even for a total.
    return e && HasPreprocessedTotals() && isTotalish(*e) && !isPreprocessed(*e) && !PreprocessedTotalOf(*e);
}

bool CKzComposite::HasUnsupportedTotalCombination() const {
    for (const auto& p : fields) {
        if (p->isDuplicate() || !p->isTotal() || !isPreprocessed(*p)) continue;
        const FieldEntry* q = GetFieldEntry(p->sourceIndex);
        if (!q || !isTotalish(*q)) continue;
        // Level 252 has no place in levelRank's order, so it is decided by the source's flags
        // alone and never reaches the rank comparison.
        if (p->evalLevel == 252) {
            if ((q->fieldFlags & kFfCalculation) && (q->useFlags & 0x20)) return true;
            continue;
        }
        const FieldEntry* t = FollowToTotal(q);
        // A total evaluated at group 2 (rank 3) can't take a pre-processed total of group 0 (rank
        // 1), but can take one of group 3 (rank 4).
        if (t && isPreprocessed(*t) && levelRank(t->totalLevel) < levelRank(p->evalLevel)) return true;
    }
    return false;
}

EngineError CKzComposite::CheckTotalGroupLevels() const {
    const ReportOrder order = Order();
    const int groups = order.groupCount();
    auto check = [&](int level) {
        // Levels outside 0 to 7, such as 253 and 255, belong to no group and pass. With two
        // groups, level 2 is unassigned.
        if (level < 0 || level > 7) return EngineError::Ok;
        if (level >= groups) return EngineError::PreTotalUnassigned;
        const FieldEntry* g = GetFieldEntry(order.groups[static_cast<std::size_t>(level)].field);
        if (!g) return EngineError::PreTotalUnassigned;
        return isPreprocessed(*g) ? EngineError::PreTotalTotalLevel : EngineError::Ok;
    };
    for (const auto& f : fields) {
        if (f->isDuplicate() || !f->isTotal() || !isPreprocessed(*f)) continue;
        if (EngineError r = check(f->evalLevel); r != EngineError::Ok) return r;
        if (EngineError r = check(f->totalLevel); r != EngineError::Ok) return r;
    }
    return EngineError::Ok;
}

// Checks the query in code, which need not be the stored one, and returns the first broken rule;
// show only decides whether it is also displayed.
EngineError CKzComposite::CheckTotalsAndQuery(const std::function<int(std::string_view)>& ownerBox, bool show,
                                              std::span<const std::uint8_t> code) {
    auto broken = [&](EngineError r) {
        if (show) ShowEngineErrorFor(ownerBox, r);
        return r;
    };
    if (HasPreprocessedTotals()) {
        // Every field the query names: the subjects and the field operands.
        std::vector<const FieldEntry*> named;
        QueryCodeReader reader(code, fieldCount());
        QueryCondition c;
        while (reader.next(c)) {
            named.push_back(GetFieldEntry(c.fieldId));
            QueryItemReader items(c.items);
            QueryItem item;
            while (items.next(item))
                if (item.lead == kQueryField) named.push_back(GetFieldEntry(item.fieldId()));
        }
        const int outermost = GetLowestPreprocessedTotalLevel();
        // This loop finishes before the level check starts, so a running total is reported first
        // wherever it stands in the query.
        for (const FieldEntry* e : named)
            if (e && isTotalish(*e) && !PreprocessedTotalOf(*e)) return broken(EngineError::QueryRunningTotal);
        for (const FieldEntry* e : named)
            if (const FieldEntry* t = e ? PreprocessedTotalOf(*e) : nullptr; t && t->totalLevel != outermost)
                return broken(EngineError::QueryHighestPreTotal);
        if (HasUnsupportedTotalCombination()) return broken(EngineError::PreTotalCombination);
    }
    std::array<FieldEntry*, kMaxSortFields + 1> keys{};
    std::array<std::uint16_t, kMaxSortFields> directions{};
    const bool byTotals = sortByTotals;
    // Built only to learn whether the orders are valid: the keys are dropped and sortByTotals is
    // put back, so a check leaves that flag as it was.
    const int keysBuilt = BuildSortKeys(keys, directions);
    sortByTotals = byTotals;
    if (keysBuilt == 1) return broken(engine.lastError);
    if (EngineError r = CheckTotalGroupLevels(); r != EngineError::Ok) return broken(r);
    return EngineError::Ok;
}

EngineError CKzComposite::ValidateTotalsAndQuery(const std::function<int(std::string_view)>& ownerBox, bool show) {
    return CheckTotalsAndQuery(ownerBox, show, query.code.bytes());
}

// Each call counts, and the first gives -1 because no group has ended yet. Later the outermost
// group marked in runState decides: with group levels 1, 2, 3 and group 1 marked, the result is 2,
// and WriteBreakTotalsFrom writes from the top level down to 2. SetupTotalsLevels must have filled
// groupLevel before.
int CKzComposite::GetTotalsReloadLevel() {
    if (totals.reloadCount++ == 0) return -1;
    const ReportOrder order = Order();
    const int groups = order.groupCount();
    for (int g = 0; g < groups; ++g)
        if (order.groups[static_cast<std::size_t>(g)].runState & 1)
            return totals.groupLevel[static_cast<std::size_t>(g)];
    return -1;
}

}  // namespace kz
