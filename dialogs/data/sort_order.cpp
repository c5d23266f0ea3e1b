/*
 * Edits a fixed row of sort slots and writes it to the document as the report's sort order. The
 * free functions shift, clear and search a SortRows value without touching the document.
 * SortOrderModel fills such a value in start(), and apply() checks it, stores it and puts the old
 * order back if the model's validation refuses it. Without groups of the report's own, the groups
 * take the sort fields, and cancel() restores them from the copy made at construction.
 */
#include "dialogs/data/sort_order.h"

#include "document/kz_doc.h"
#include "model/composite.h"

namespace kz::data {

namespace {

constexpr unsigned kStrSelectAField = 631, kStrDuplicateSortFields = 645;

}  // namespace

// Refuses when the last slot holds a field, because the shift would drop it. Fields 5, 8 with the
// rest empty and current 0 become empty, 5, 8.
bool insertSortSlot(SortRows& rows, int current) {
    if (current < 0 || current >= kSortSlots - 1 || rows[kSortSlots - 1].field >= 0) return false;
    // Runs from the end down so that each slot is copied before it is overwritten.
    for (int i = kSortSlots - 1; i > current; --i)
        rows[static_cast<std::size_t>(i)] = rows[static_cast<std::size_t>(i - 1)];
    rows[static_cast<std::size_t>(current)] = SortSlot{};
    return true;
}

void deleteSortSlot(SortRows& rows, int current) {
    if (current < 0 || current >= kSortSlots) return;
    for (int i = current; i < kSortSlots - 1; ++i)
        rows[static_cast<std::size_t>(i)] = rows[static_cast<std::size_t>(i + 1)];
    rows[kSortSlots - 1] = SortSlot{};
}

void resetSortSlots(SortRows& rows) { rows.fill(SortSlot{}); }

// Returns kSortSlots when no used slot is left, so test the result before indexing with it. A
// negative start counts as 0.
int NextUsedSortSlot(const SortRows& rows, int start) {
    for (int i = std::max(start, 0); i < kSortSlots; ++i)
        if (rows[static_cast<std::size_t>(i)].field >= 0) return i;
    return kSortSlots;
}

SortOrderModel::SortOrderModel(CKzDoc& doc, bool groupsPresent)
    : doc_(doc), groupsPresent_(groupsPresent), groupsAtOpen_(doc.groups) {}

bool SortOrderModel::hasGroups(const CKzDoc& doc) { return doc.groups[0].field != -1; }

SortRows SortOrderModel::start() const {
    SortRows rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].field = doc_.sortFields[i] >= 0 ? doc_.sortFields[i] : -1;
        rows[i].ascending = doc_.sortDirections[i] != 0;
    }
    return rows;
}

// Headings are refused before duplicates. A duplicate is reported at its later slot: fields 4, 7,
// 4 give slot 2. Empty slots are skipped, so several of them never clash.
std::optional<SortRefusal> SortOrderModel::check(const SortRows& rows) const {
    for (int i = 0; i < kSortSlots; ++i)
        if (rows[static_cast<std::size_t>(i)].heading) return SortRefusal{kStrSelectAField, i};
    for (int i = 1; i < kSortSlots; ++i) {
        const int field = rows[static_cast<std::size_t>(i)].field;
        if (field < 0) continue;
        for (int j = 0; j < i; ++j)
            if (rows[static_cast<std::size_t>(j)].field == field) return SortRefusal{kStrDuplicateSortFields, i};
    }
    return std::nullopt;
}

std::optional<SortRefusal> SortOrderModel::apply(const SortRows& rows,
                                                 const std::function<int(std::string_view)>& box) {
    if (std::optional<SortRefusal> refused = check(rows)) return refused;
    // Validation runs after the document is written, so a refusal needs these copies; the change
    // test below compares against them too.
    const auto fieldsBefore = doc_.sortFields;
    const auto directionsBefore = doc_.sortDirections;
    const auto groupsBefore = doc_.groups;
    // Used slots first, in their order; the rest empty and ascending.
    std::size_t used = 0;
    doc_.sortFields.fill(-1);
    doc_.sortDirections.fill(1);
    // Closes gaps: empty, 3, empty, 9 is stored as 3, 9, then -1.
    for (const SortSlot& s : rows) {
        if (s.field < 0) continue;
        doc_.sortFields[used] = s.field;
        doc_.sortDirections[used] = s.ascending ? 1 : 0;
        ++used;
    }
    // A report without groups of its own groups as it sorts.
    if (!groupsPresent_)
        for (std::size_t i = 0; i < doc_.groups.size(); ++i) {
            doc_.groups[i].field = doc_.sortFields[i];
            doc_.groups[i].flags1 = 0;
        }
    // Without a record model the validation is skipped and the new order stands.
    if (CKzComposite* model = doc_.RecordModel();
        model && model->ValidateTotalsAndQuery(box, true) != EngineError::Ok) {
        // The rules were told; the report keeps the order it had.
        doc_.sortFields = fieldsBefore;
        doc_.sortDirections = directionsBefore;
        doc_.groups = groupsBefore;
        return SortRefusal{0, 0};
    }
    const bool sortChanged = fieldsBefore != doc_.sortFields || directionsBefore != doc_.sortDirections;
    bool groupsChanged = false;
    for (std::size_t i = 0; i < doc_.groups.size(); ++i)
        groupsChanged = groupsChanged || groupsBefore[i].field != doc_.groups[i].field ||
                        groupsBefore[i].flags1 != doc_.groups[i].flags1;
    changed_ = sortChanged || groupsChanged;
    if (changed_) doc_.modified = true;
    // The records sorted by the last run are in the old order.
    if (sortChanged) doc_.DiscardSortFile();
    return std::nullopt;
}

// Slot i goes to group i; an empty slot leaves that group's field alone.
void SortOrderModel::groupsFromSlots(const SortRows& rows) {
    if (groupsPresent_) return;
    for (std::size_t i = 0; i < rows.size() && i < doc_.groups.size(); ++i)
        if (rows[i].field >= 0) doc_.groups[i].field = rows[i].field;
}

void SortOrderModel::cancel() {
    // Only "Group..." writes the groups while the dialog is open; what it
    // wrote goes, and the rest of each record stays as it was.
    if (!groupsPresent_) doc_.groups = groupsAtOpen_;
}

}  // namespace kz::data
