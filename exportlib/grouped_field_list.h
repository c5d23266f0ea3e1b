#pragma once
// The Fields list of the pivot specification: the host's export fields
// grouped under their table alias, a heading row "ALIAS..." per table and,
// while the table is unfolded, one row "  display text" per field. A click
// on a heading folds or unfolds its table (when there are several), a
// typed letter jumps to the next field whose text begins with it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kz::xtab {

struct CFieldItem {
    std::string name;         // up to 255 characters
    std::string displayText;  // the host's field-list line
    std::int32_t fieldIndex = 0;
};

struct CFieldGroup {
    std::string alias;  // up to 79 characters
    bool expanded = true;
    std::vector<CFieldItem> items;
};

// What a row of the list stands for; empty texts for a heading, a row past
// the end or no row.
struct ListRowField {
    std::string alias, name, displayText;
    std::int32_t fieldIndex = -1;
    bool isField() const { return !name.empty() || !alias.empty(); }
};

class CGroupedFieldList {
public:
    // AddListField: the field joins its alias's group (found without regard
    // to case; a new group is appended unfolded).
    void AddListField(std::string_view alias, std::string_view name, std::string_view displayText,
                      std::int32_t fieldIndex);
    void clear() { groups_.clear(); }
    // The rows the list box shows (RefillFieldList).
    std::vector<std::string> rows() const;
    // GetListRowField: resolves a row.
    ListRowField GetListRowField(int row) const;
    // Type-ahead: the first field row after start (wrapping round) whose
    // display text begins with the letter (after the host's mark), without
    // regard to case; -1 when none, or when it is the start itself.
    int typeAhead(int start, char letter) const;
    // A press and release on a row: a heading of a list of several tables
    // folds or unfolds its table (true: the rows changed).
    bool toggleGroupAt(int row);
    std::size_t groupCount() const { return groups_.size(); }
    const std::vector<CFieldGroup>& groups() const { return groups_; }

private:
    std::vector<CFieldGroup> groups_;
};

}  // namespace kz::xtab
