// The grouped Fields list's rows, folding and type-ahead.
#include "exportlib/grouped_field_list.h"

#include <cctype>

namespace kz::xtab {

namespace {

// Groups the host's fields by table alias and translates between list rows and fields. The rows
// method builds the visible lines, while GetListRowField counts through the same groups in the
// same order, so a change to the row layout must be made in both. Type-ahead and folding rely on
// the two agreeing. Row numbers depend on which groups are unfolded, so a number kept across a
// fold may mean another row.
bool sameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

void CGroupedFieldList::AddListField(std::string_view alias, std::string_view name, std::string_view displayText,
                                     std::int32_t fieldIndex) {
    CFieldGroup* group = nullptr;
    for (auto& g : groups_)
        if (sameNoCase(g.alias, alias)) group = &g;
    if (!group) {
        groups_.push_back(CFieldGroup{std::string(alias.substr(0, 79)), true, {}});
        group = &groups_.back();
    }
    group->items.push_back(
        CFieldItem{std::string(name.substr(0, 255)), std::string(displayText.substr(0, 255)), fieldIndex});
}

std::vector<std::string> CGroupedFieldList::rows() const {
    std::vector<std::string> out;
    for (const auto& g : groups_) {
        out.push_back(g.alias + "...");
        if (g.expanded)
            for (const auto& item : g.items) out.push_back("  " + item.displayText);
    }
    return out;
}

ListRowField CGroupedFieldList::GetListRowField(int row) const {
    if (row < 0) return {};
    int n = 0;
    for (const auto& g : groups_) {
        // A folded group takes one row, its heading, which resolves to nothing.
        if (!g.expanded) {
            ++n;
            continue;
        }
        const int count = static_cast<int>(g.items.size());
        if (row == n) return {};
        // Here n is the group's heading row. With two fields under heading 0, row 2 gives item 2 -
        // 0 - 1 = 1, and the next heading is row 3.
        if (row > n && row <= n + count) {
            const CFieldItem& item = g.items[static_cast<std::size_t>(row - n - 1)];
            return {g.alias, item.name, item.displayText, item.fieldIndex};
        }
        n += count + 1;
    }
    return {};
}

int CGroupedFieldList::typeAhead(int start, char letter) const {
    const int size = static_cast<int>(rows().size());
    if (size == 0) return -1;
    const int wanted = std::tolower(static_cast<unsigned char>(letter));
    for (int step = 1; step <= size; ++step) {
        // A negative start begins at row 0. From start 3 of 5 rows the order is 4, 0, 1, 2, 3, so
        // the start itself is tried last.
        const int row = ((start < 0 ? -1 : start) + step) % size;
        const ListRowField f = GetListRowField(row);
        if (!f.isField()) continue;
        // The host's line starts with its mark (a blank, or '?' for a
        // calculation that does not compile): the field's first letter
        // comes after it.
        const std::size_t first = f.displayText.find_first_not_of(" ?");
        if (first != std::string::npos && std::tolower(static_cast<unsigned char>(f.displayText[first])) == wanted)
            return row == start ? -1 : row;
    }
    return -1;
}

bool CGroupedFieldList::toggleGroupAt(int row) {
    if (groups_.size() < 2 || row < 0 || GetListRowField(row).isField()) return false;
    const std::vector<std::string> list = rows();
    // GetListRowField gives the same empty answer for a heading and for a row past the end, so the
    // end is checked here.
    if (row >= static_cast<int>(list.size())) return false;
    const std::string& text = list[static_cast<std::size_t>(row)];
    if (text.size() < 3 || text.compare(text.size() - 3, 3, "...") != 0) return false;
    // Without its three dots the heading is the alias again, which finds the group.
    const std::string alias = text.substr(0, text.size() - 3);
    for (auto& g : groups_)
        if (sameNoCase(g.alias, alias)) {
            g.expanded = !g.expanded;
            return true;
        }
    return false;
}

}  // namespace kz::xtab
