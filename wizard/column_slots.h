#pragma once
// The column slots of the columnar and grouped field steps: eight columns,
// each a heading and a field with its numeric field name and its two total
// kinds (kept in the wizard state), filled from the field list, moved
// between slots and emptied on the waste bin.
#include <array>
#include <optional>
#include <string>

#include "wizard/wizard_state.h"

namespace kz::wiz {

class ColumnSlots {
public:
    explicit ColumnSlots(WizardState& state) : state_(state) {}

    const std::string& heading(int slot) const { return headings_[at(slot)]; }
    const std::string& field(int slot) const { return fields_[at(slot)]; }
    void setHeading(int slot, const std::string& text) { headings_[at(slot)] = text; }

    bool occupied(int slot) const { return !fields_[at(slot)].empty(); }
    bool isFree(int slot) const { return fields_[at(slot)].empty() && headings_[at(slot)].empty(); }
    bool anyOccupied() const;
    // The free slot with the lowest index (a double click in the list).
    std::optional<int> firstFreeSlot() const;

    // Heading, field and numeric field emptied, both total kinds none.
    void emptySlot(int slot);
    void emptyAll();
    // A field of the list dropped on a slot: it replaces the slot's field,
    // its totals become none, and the heading becomes the name when field
    // names are used as headings.
    void dropField(int slot, const std::string& name, bool useFieldNames);
    // MoveColumn: a column dragged onto another slot is inserted there; the
    // columns between move over by one. An unoccupied target simply takes it.
    void moveColumn(int source, int target);
    // The waste bin: a heading dragged there is cleared; a field empties
    // the slot.
    void trashHeading(int slot) { headings_[at(slot)].clear(); }
    void trashField(int slot) { emptySlot(slot); }

    // CommitColumns' share of the state: the numeric field of each
    // occupied slot whose field is numeric. True when a slot holds a field.
    bool commit();

private:
    struct Column {
        std::string heading, field, numeric;
        int grand = 0, group = 0;
    };
    static std::size_t at(int slot) { return static_cast<std::size_t>(slot); }
    Column take(int slot) const;
    void put(int slot, const Column& c);

    WizardState& state_;
    std::array<std::string, kColumnSlots> headings_;
    std::array<std::string, kColumnSlots> fields_;
};

// The total captions of a slot: "Sum" on the columnar summary row, "Grnd
// Sum" on the grouped one, "Grp Sum" in the group footer.
std::string SummaryCaption(int kind, bool grouped);
std::string GroupFooterCaption(int kind);

}  // namespace kz::wiz
