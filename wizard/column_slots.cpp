/*
 * A column's parts live in two places: heading and field here, numeric field name and total kinds
 * in the wizard state. take and put carry the five parts together, so a move or an emptying leaves
 * none behind. commit then settles the numeric field names from the fields held. Apart from
 * moveColumn, slot numbers are used unchecked, so callers must pass 0 to kColumnSlots - 1.
 */
#include "wizard/column_slots.h"

namespace kz::wiz {

bool ColumnSlots::anyOccupied() const {
    for (int i = 0; i < kColumnSlots; ++i)
        if (occupied(i)) return true;
    return false;
}

// A slot with a heading but no field is neither free nor occupied, and is passed over here.
std::optional<int> ColumnSlots::firstFreeSlot() const {
    for (int i = 0; i < kColumnSlots; ++i)
        if (isFree(i)) return i;
    return std::nullopt;
}

ColumnSlots::Column ColumnSlots::take(int slot) const {
    // Group total kinds sit kColumnSlots entries after the grand ones: slot 2 uses entries 2 and
    // 10.
    return {headings_[at(slot)], fields_[at(slot)], state_.columnNumericField[at(slot)], state_.columnTotals[at(slot)],
            state_.columnTotals[at(slot) + kColumnSlots]};
}

void ColumnSlots::put(int slot, const Column& c) {
    headings_[at(slot)] = c.heading;
    fields_[at(slot)] = c.field;
    state_.columnNumericField[at(slot)] = c.numeric;
    state_.columnTotals[at(slot)] = c.grand;
    state_.columnTotals[at(slot) + kColumnSlots] = c.group;
}

void ColumnSlots::emptySlot(int slot) { put(slot, Column{}); }

void ColumnSlots::emptyAll() {
    for (int i = 0; i < kColumnSlots; ++i) emptySlot(i);
}

void ColumnSlots::dropField(int slot, const std::string& name, bool useFieldNames) {
    state_.columnNumericField[at(slot)].clear();
    state_.columnTotals[at(slot)] = 0;
    state_.columnTotals[at(slot) + kColumnSlots] = 0;
    fields_[at(slot)] = name;
    if (useFieldNames) headings_[at(slot)] = name;
}

void ColumnSlots::moveColumn(int source, int target) {
    if (source < 0 || source >= kColumnSlots || target < 0 || target >= kColumnSlots || source == target) return;
    if (!occupied(target)) {
        put(target, take(source));
        emptySlot(source);
        return;
    }
    const Column held = take(source);
    if (target < source) {
        // Starting beside the source, already held, reads each column before it is overwritten:
        // moving 4 to 1 copies 3 to 4, 2 to 3 and 1 to 2, then 1 takes the held column.
        for (int j = source - 1; j >= target; --j) put(j + 1, take(j));
    } else {
        for (int j = source + 1; j <= target; ++j) put(j - 1, take(j));
    }
    put(target, held);
}

bool ColumnSlots::commit() {
    bool anyField = false;
    for (int i = 0; i < kColumnSlots; ++i) {
        std::string& numeric = state_.columnNumericField[at(i)];
        // Cleared before the occupied test, so that an empty slot or a field that is not numeric
        // keeps no old name.
        numeric.clear();
        if (!occupied(i)) continue;
        anyField = true;
        for (const std::string& n : state_.numericFields)
            if (n == fields_[at(i)]) numeric = n;
    }
    return anyField;
}

std::string SummaryCaption(int kind, bool grouped) {
    static const char* const kNames[] = {"", "Sum", "Avg", "Min", "Max"};
    if (kind <= 0 || kind > 4) return {};
    return std::string(grouped ? "Grnd " : "") + kNames[kind];
}

std::string GroupFooterCaption(int kind) {
    static const char* const kNames[] = {"", "Sum", "Avg", "Min", "Max"};
    if (kind <= 0 || kind > 4) return {};
    return std::string("Grp ") + kNames[kind];
}

}  // namespace kz::wiz
