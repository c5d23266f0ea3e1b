#pragma once
// The sort list of the sort steps (columnar, grouped and label): at most
// eight field names, none twice and no memo field; in the grouped step the
// group field is the first row and stays.
#include <string>
#include <vector>

#include "wizard/wizard_state.h"

namespace kz::wiz {

inline constexpr int kMaxSortRows = 8;

class SortList {
public:
    explicit SortList(bool grouped = false) : grouped_(grouped) {}

    const std::vector<std::string>& rows() const { return rows_; }
    bool empty() const { return rows_.empty(); }
    // A field dropped on the list (or double-clicked): false when refused
    // (a full list, a name already there, a memo field).
    bool add(const WizardState& state, const std::string& name);
    // The Delete key on a row: false when refused (no such row; the
    // grouped list's first row).
    bool removeAt(int row);
    // Clear: empty; the grouped list keeps its group field as the only row.
    void clear(const std::string& groupField = {});
    // The grouped list's first row: the group field of step 1.
    void setGroupField(const std::string& groupField);
    // The field whose values the preview shows: the first row.
    std::string previewField() const { return rows_.empty() ? std::string() : rows_.front(); }

private:
    bool grouped_;
    std::vector<std::string> rows_;
};

}  // namespace kz::wiz
