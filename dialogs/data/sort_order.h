#pragma once
// The Sort Order dialog's rows and decisions apart from its widgets: eight
// slots, each a field (or none) ascending or descending; Insert, Delete and
// Reset on the rows; what OK refuses and what it writes. Used slots go to
// the front; in a report without groups the group records follow the sort
// fields (and Cancel leaves them as they were). A sort that the totals and query
// rules refuse is not kept.
#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "document/kz_doc.h"

namespace kz::data {

constexpr int kSortSlots = 8;

struct SortSlot {
    int field = -1;         // field index, -1 none
    bool ascending = true;  // an empty slot counts as ascending
    bool heading = false;   // a table heading is shown instead of a field
    bool operator==(const SortSlot&) const = default;
};
using SortRows = std::array<SortSlot, kSortSlots>;

// A refused OK: the message and the slot that gets the focus.
struct SortRefusal {
    unsigned message = 0;
    int slot = 0;
};

// Insert at the current slot: the slots from it down move one place and it
// is emptied; false (nothing moves) on the last slot or when the last slot
// holds a field.
bool insertSortSlot(SortRows& rows, int current);
// Delete: the slots after the current one move up, the last is emptied.
void deleteSortSlot(SortRows& rows, int current);
// Reset: every slot empty and ascending.
void resetSortSlots(SortRows& rows);
// The first slot at or after start that holds a field, or 8.
int NextUsedSortSlot(const SortRows& rows, int start);

class SortOrderModel {
public:
    // groupsPresent: the report has groups (its group records are then
    // left alone).
    SortOrderModel(CKzDoc& doc, bool groupsPresent);
    // Whether the report's first group names a field.
    static bool hasGroups(const CKzDoc& doc);

    SortRows start() const;
    // OK's field checks: a heading (631), a field twice (645, the later slot).
    std::optional<SortRefusal> check(const SortRows& rows) const;
    // OK: checks, then stores the slots packed to the front (and the groups
    // when there are none of the user's own), then the totals and query
    // rules, shown through the box. A refusal of those puts everything
    // back and answers the message 0 refusal on slot 0. Whether the report
    // changed: changed().
    std::optional<SortRefusal> apply(const SortRows& rows, const std::function<int(std::string_view)>& box);
    // Cancel: without groups of the user's own, the group records are put
    // back as the dialog found them.
    void cancel();
    bool changed() const { return changed_; }

    // "Group...": without groups of the user's own, the group records first
    // take the fields the slots show (field only, where a slot has one), so
    // the Group Order dialog starts from the sort.
    void groupsFromSlots(const SortRows& rows);
    // The Group Order dialog ended with OK: the groups are the user's own
    // from now on, and neither OK nor Cancel here touches them.
    void groupsChosen() { groupsPresent_ = true; }

private:
    CKzDoc& doc_;
    bool groupsPresent_;
    std::array<doc::GroupLevel, 8> groupsAtOpen_;
    bool changed_ = false;
};

}  // namespace kz::data
