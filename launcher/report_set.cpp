/*
 * Edits the report list while keeping the selected index in step with it. The edits check their
 * indexes first and leave the set untouched when one is out of range. Adding, deleting and moving
 * set both CurrentItem and Changed; swapItems sets neither, so moveCurrent does that after calling
 * it.
 */
#include "launcher/report_set.h"

#include <utility>

namespace kz::launcher {

bool ReportItem::isBlank() const { return RI_REPORT.empty(); }

ReportItem* ReportSet::current() {
    if (CurrentItem < 0 || CurrentItem >= ItemCount()) return nullptr;
    // The pointer goes into the vector, so adding, erasing or inserting items can invalidate it.
    return &Items[static_cast<std::size_t>(CurrentItem)];
}

const ReportItem* ReportSet::current() const {
    if (CurrentItem < 0 || CurrentItem >= ItemCount()) return nullptr;
    return &Items[static_cast<std::size_t>(CurrentItem)];
}

void clearSet(ReportSet& set) { set = ReportSet{}; }

void applyShownDefaults(ReportItem& item, const std::string& defaultDataSource) {
    // These three letters are overwritten whatever they held, so a call on an item with settings
    // of its own would lose them.
    item.RI_SCOPE = 'S';
    item.RI_PRINTER = 'P';
    item.RI_QUERY = 'S';
    if (item.ReportType == kTypeSql && !defaultDataSource.empty()) item.DataSource = defaultDataSource;
}

int newItem(ReportSet& set) {
    set.Items.emplace_back();
    set.CurrentItem = set.ItemCount() - 1;
    set.Changed = true;
    return set.CurrentItem;
}

bool deleteItem(ReportSet& set, int index) {
    if (index < 0 || index >= set.ItemCount()) return false;
    set.Items.erase(set.Items.begin() + index);
    // Deleting index 2 of three items leaves two and selects 1; deleting the only item gives 0 - 1
    // = -1, none selected.
    set.CurrentItem = index < set.ItemCount() ? index : set.ItemCount() - 1;
    set.Changed = true;
    return true;
}

bool swapItems(ReportSet& set, int a, int b) {
    if (a < 0 || b < 0 || a >= set.ItemCount() || b >= set.ItemCount()) return false;
    std::swap(set.Items[static_cast<std::size_t>(a)], set.Items[static_cast<std::size_t>(b)]);
    return true;
}

bool moveCurrent(ReportSet& set, int step) {
    const int from = set.CurrentItem;
    const int to = from + step;
    if (from < 0 || to < 0 || to >= set.ItemCount() || from >= set.ItemCount()) return false;
    swapItems(set, from, to);
    set.CurrentItem = to;
    set.Changed = true;
    return true;
}

bool moveItem(ReportSet& set, int from, int to) {
    if (from < 0 || to < 0 || from >= set.ItemCount() || to >= set.ItemCount()) return false;
    if (from == to) return false;
    ReportItem moved = std::move(set.Items[static_cast<std::size_t>(from)]);
    set.Items.erase(set.Items.begin() + from);
    // Here to counts places after the removal: moving A in A B C D from 0 to 2 leaves B C D, then
    // gives B C A D.
    set.Items.insert(set.Items.begin() + to, std::move(moved));
    set.CurrentItem = to;
    set.Changed = true;
    return true;
}

int duplicateItem(ReportSet& set, int index) {
    if (index < 0 || index >= set.ItemCount()) return -1;
    // Copied before newItem, because growing the vector may move its items and leave a reference
    // dangling.
    ReportItem copy = set.Items[static_cast<std::size_t>(index)];
    newItem(set);
    set.Items.back() = std::move(copy);
    return set.CurrentItem;
}

}  // namespace kz::launcher
