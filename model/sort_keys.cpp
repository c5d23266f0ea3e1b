// The run's effective sort keys and the small questions the group and
// sort order ask of the field list.
#include <algorithm>

#include "model/composite.h"

namespace kz {

namespace {

bool isTotalish(const FieldEntry& e) { return (e.fieldFlags & kFfTotalDerived) || e.isTotal(); }
bool isPreprocessed(const FieldEntry& e) { return (e.kindFlags & kKfPreTotal) != 0; }

}  // namespace

// Fills keys and directions for the run. Returns -1 when they are ready, 0 when sorting by totals
// yields no key, and 1 with engine.lastError set when the order cannot be used. Without totals the
// keys are just the sort fields; with totals, group fields replace the totals and missing group
// fields are added.
int CKzComposite::BuildSortKeys(std::array<FieldEntry*, kMaxSortFields + 1>& keys,
                                std::array<std::uint16_t, kMaxSortFields>& directions) {
    const ReportOrder order = Order();
    auto fail = [&](EngineError code) {
        engine.lastError = code;
        return 1;
    };
    const int sorts = order.sortCount();
    const int groups = order.groupCount();
    // Totals without the pre-total mark are refused before anything is written, so this failure
    // leaves keys, directions and sortByTotals untouched.
    for (int i = 0; i < sorts; ++i)
        if (const FieldEntry* e = GetFieldEntry(order.sortFields[static_cast<std::size_t>(i)]);
            e && isTotalish(*e) && !isPreprocessed(*e))
            return fail(EngineError::SortRunningTotal);
    for (int g = 0; g < groups; ++g)
        if (const FieldEntry* e = GetFieldEntry(order.groups[static_cast<std::size_t>(g)].field);
            e && isTotalish(*e) && !isPreprocessed(*e))
            return fail(EngineError::GroupRunningTotal);

    // The array has one entry more than the most keys, so a null ends the list even when it is
    // full.
    keys.fill(nullptr);
    directions.fill(1);
    sortByTotals = false;
    int count = 0;
    auto append = [&](FieldEntry* e, std::uint16_t direction) {
        if (count >= kMaxSortFields) return false;
        keys[static_cast<std::size_t>(count)] = e;
        directions[static_cast<std::size_t>(count)] = direction;
        ++count;
        return true;
    };
    auto markKeysUsed = [&] {
        for (FieldEntry* e : keys)
            if (e) e->fieldFlags |= kFfUsed;
    };

    for (int i = 0; i < sorts; ++i) {
        FieldEntry* e = GetFieldEntry(order.sortFields[static_cast<std::size_t>(i)]);
        if (!e) break;
        if (isTotalish(*e)) {
            sortByTotals = true;
            if (e->useFlags & 0x2) return fail(EngineError::UnsupportedTotalsSort);
            // A sort by a total becomes a sort by the group whose level it has: with groups State
            // and City, a total of level 1 gives City. A calculation is followed to its total; if
            // none is found, level 255 lies beyond the groups and gives no key.
            const FieldEntry* total = (e->fieldFlags & kFfCalculation) ? FollowToTotal(e) : e;
            const int level = total ? total->totalLevel : 255;
            if (level >= 0 && level < groups)
                append(GetFieldEntry(order.groups[static_cast<std::size_t>(level)].field), 1);
        } else {
            append(e, order.sortDirections[static_cast<std::size_t>(i)]);
        }
    }
    if (!sortByTotals) {
        markKeysUsed();
        return -1;
    }
    if (count == 0) return 0;

    // Later duplicates go; the gaps close up.
    int kept = 0;
    // Works in place, since kept never passes i: keys A, B, A become A, B, each with the direction
    // of its first place.
    for (int i = 0; i < count; ++i) {
        FieldEntry* e = keys[static_cast<std::size_t>(i)];
        bool seen = false;
        for (int j = 0; j < kept; ++j) seen = seen || keys[static_cast<std::size_t>(j)] == e;
        if (seen || !e) continue;
        keys[static_cast<std::size_t>(kept)] = e;
        directions[static_cast<std::size_t>(kept)] = directions[static_cast<std::size_t>(i)];
        ++kept;
    }
    for (int i = kept; i <= kMaxSortFields; ++i) keys[static_cast<std::size_t>(i)] = nullptr;
    count = kept;

    // The group fields found among the keys keep the group order; the
    // others follow the keys (never more than eight keys in all).
    int previous = -1;
    for (int g = 0; g < groups; ++g) {
        FieldEntry* field = GetFieldEntry(order.groups[static_cast<std::size_t>(g)].field);
        if (!field) break;
        int position = -1;
        for (int k = 0; k < count; ++k)
            if (keys[static_cast<std::size_t>(k)] == field) position = k;
        if (position >= 0) {
            // Group fields found among the keys must stand there in group order. With groups
            // State, City and keys City, State, State is found at 1 and City at 0, which fails.
            if (position < previous) return fail(EngineError::SortGroupSync);
            previous = position;
            continue;
        }
        if (isPreprocessed(*field) && (field->isTotal() || (field->fieldFlags & kFfTotalDerived))) continue;
        // A group field missing from the keys goes to the end; a full list is an error, not a
        // silent loss.
        if (!append(field, 1)) return fail(EngineError::SortGroupSync);
    }
    markKeysUsed();
    return -1;
}

// Asks the report's own order, not the keys BuildSortKeys worked out from it.
bool CKzComposite::IsSortField(int fieldIndex) const {
    const ReportOrder order = Order();
    for (int i = 0; i < order.sortCount(); ++i)
        if (order.sortFields[static_cast<std::size_t>(i)] == fieldIndex) return true;
    return false;
}

bool CKzComposite::IsGroupField(int fieldIndex) const {
    const ReportOrder order = Order();
    for (int g = 0; g < order.groupCount(); ++g)
        if (order.groups[static_cast<std::size_t>(g)].field == fieldIndex) return true;
    return false;
}

// Copies of a total do not count, only totals whose own source is the field.
bool CKzComposite::HasTotalOfField(int fieldIndex) const {
    return std::any_of(fields.begin(), fields.end(), [&](const auto& f) {
        return f->isTotal() && !f->isDuplicate() && f->sourceIndex == fieldIndex;
    });
}

bool CKzComposite::HasDuplicateOfField(int fieldIndex) const {
    return std::any_of(fields.begin(), fields.end(),
                       [&](const auto& f) { return f->isDuplicate() && f->sourceIndex == fieldIndex; });
}

// plainSort is cleared first and set only on -1, so a failed build cannot leave it on from an
// earlier run.
int CKzComposite::PrepareSortKeys(std::array<FieldEntry*, kMaxSortFields + 1>& keys,
                                  std::array<std::uint16_t, kMaxSortFields>& directions, bool hasSortField,
                                  const std::function<void(std::string_view)>& setTitle) {
    delivery.plainSort = false;
    const int code = BuildSortKeys(keys, directions);
    if (code == -1) {
        delivery.plainSort = true;
        ShowSortStatus(0, hasSortField, setTitle);
    }
    return code;
}

}  // namespace kz
