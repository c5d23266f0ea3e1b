/*
 * Copies the document's group levels into plain rows, shifts the rows for Insert and Delete, and
 * writes them back on OK. Here a row's field number decides what it is; its text merely travels
 * along, so the caller must have turned texts into field numbers before applyGroupRows.
 */
#include "dialogs/data/group_order.h"

#include <algorithm>

#include "document/kz_doc.h"
#include "model/composite.h"

namespace kz::data {

GroupRowArray groupRowsOf(const CKzDoc& doc) {
    GroupRowArray rows;
    for (int r = 0; r < kGroupRows; ++r) {
        const doc::GroupLevel& level = doc.groups[std::size_t(r)];
        rows[std::size_t(r)].field = level.field >= 0 ? level.field : kNoGroupField;
        for (int o = 0; o < kGroupOptions; ++o)
            rows[std::size_t(r)].options[std::size_t(o)] =
                level.field >= 0 && (level.flags1 & kGroupOptionBits[std::size_t(o)]) != 0;
    }
    return rows;
}

bool insertGroupRow(GroupRowArray& rows, int current) {
    // An unresolved text in the last row (kNotAField) counts as occupied too, so Insert cannot
    // push it out.
    if (current < 0 || current >= kGroupRows - 1 || rows.back().field != kNoGroupField) return false;
    // Copies from the end because the ranges overlap: with current 2, rows 2 to 6 land in 3 to 7.
    std::move_backward(rows.begin() + current, rows.end() - 1, rows.end());
    rows[std::size_t(current)] = GroupRow{};
    return true;
}

void deleteGroupRow(GroupRowArray& rows, int current) {
    if (current < 0 || current >= kGroupRows) return;
    // For the last row the range is empty and just the clearing below takes effect.
    std::move(rows.begin() + current + 1, rows.end(), rows.begin() + current);
    rows.back() = GroupRow{};
}

void resetGroupRows(GroupRowArray& rows) { rows.fill(GroupRow{}); }

int applyGroupRows(CKzDoc& doc, CKzComposite& model, const GroupRowArray& rows,
                   const std::function<void(std::string_view)>& box) {
    // A typed text that names no field stops OK before anything is
    // written, so that Cancel afterwards leaves the levels as they were.
    for (int r = 0; r < kGroupRows; ++r)
        if (rows[std::size_t(r)].field == kNotAField) return r;

    // The work is done on a copy, and the untouched second copy shows afterwards whether anything
    // changed.
    std::array<doc::GroupLevel, kGroupRows> levels{};
    std::copy_n(doc.groups.begin(), kGroupRows, levels.begin());
    const auto saved = levels;
    for (int r = 0; r < kGroupRows; ++r) {
        const GroupRow& row = rows[std::size_t(r)];
        doc::GroupLevel& level = levels[std::size_t(r)];
        level.field = row.field;
        for (int o = 0; o < kGroupOptions; ++o) {
            const std::uint8_t bit = kGroupOptionBits[std::size_t(o)];
            if (row.field >= 0 && row.options[std::size_t(o)])
                level.flags1 |= bit;
            else
                level.flags1 &= static_cast<std::uint8_t>(~bit);
        }
    }
    // The used levels close up in their order; the second flag byte stays
    // with its level.
    int to = 0;
    // Fields 5, none, 9 become 5, 9, none: level 2 is copied into level 1 and then emptied. to
    // never passes from, so no level is overwritten before it was read.
    for (int from = 0; from < kGroupRows; ++from) {
        if (levels[std::size_t(from)].field < 0) continue;
        if (from != to) {
            levels[std::size_t(to)].field = levels[std::size_t(from)].field;
            levels[std::size_t(to)].flags1 = levels[std::size_t(from)].flags1;
            levels[std::size_t(from)].field = kNoGroupField;
            levels[std::size_t(from)].flags1 = 0;
        }
        ++to;
    }
    // Compared after closing up, so a field merely typed one row lower, with the gap closed again,
    // does not mark the report modified.
    bool changed = false;
    for (int r = 0; r < kGroupRows; ++r) {
        const doc::GroupLevel& a = levels[std::size_t(r)];
        const doc::GroupLevel& b = saved[std::size_t(r)];
        changed = changed || a.field != b.field || a.flags1 != b.flags1;
    }
    std::copy_n(levels.begin(), kGroupRows, doc.groups.begin());
    if (changed) doc.modified = true;
    // Runs after the levels are written, and also when nothing changed.
    model.ValidateTotalsAndQuery(
        [&box](std::string_view message) {
            box(message);
            return 1;
        },
        true);
    return -1;
}

}  // namespace kz::data
