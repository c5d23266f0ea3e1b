/*
 * Keeps the ordered field names of a sort step: additions are checked against the wizard's field
 * table and refused with false, and the grouped list's group field is held in row 0.
 */
#include "wizard/sort_list.h"

#include <algorithm>

#include "wizard/samples.h"

namespace kz::wiz {

bool SortList::add(const WizardState& state, const std::string& name) {
    if (rows_.size() >= static_cast<std::size_t>(kMaxSortRows)) return false;
    if (std::find(rows_.begin(), rows_.end(), name) != rows_.end()) return false;
    // An unknown name gives a negative index and is refused before the index is used as a
    // subscript.
    const int field = FieldIndexOf(state, name);
    if (field < 0 || state.fields[static_cast<std::size_t>(field)].type == kTypeMemo) return false;
    rows_.push_back(name);
    return true;
}

bool SortList::removeAt(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return false;
    if (grouped_ && row == 0) return false;
    rows_.erase(rows_.begin() + row);
    return true;
}

void SortList::clear(const std::string& groupField) {
    rows_.clear();
    if (grouped_ && !groupField.empty()) rows_.push_back(groupField);
}

// The old first row is overwritten, not moved down: with rows A, B, C, setting C gives C, B, C and
// then C, B.
void SortList::setGroupField(const std::string& groupField) {
    if (rows_.empty())
        rows_.push_back(groupField);
    else
        rows_.front() = groupField;
    // The new group field may have stood further down already.
    for (std::size_t i = rows_.size(); i-- > 1;)
        if (rows_[i] == groupField) rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
}

}  // namespace kz::wiz
