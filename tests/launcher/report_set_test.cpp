// The edits of the report list on the set: new, delete, move, drag and
// duplicate, and the defaults a blank item takes when shown.
#include <gtest/gtest.h>

#include "launcher/report_set.h"

namespace kz::launcher {
namespace {

// One-letter names let order() show the whole sequence as a single word.
ReportSet setOf(std::initializer_list<const char*> names) {
    ReportSet set;
    for (const char* n : names) {
        ReportItem it;
        it.RI_REPORT = n;
        it.Description = n;
        set.Items.push_back(it);
    }
    return set;
}

std::string order(const ReportSet& set) {
    std::string s;
    for (const auto& it : set.Items) s += it.RI_REPORT;
    return s;
}

TEST(ReportSet, DeletingSelectsTheRowThatTakesThePlaceOrTheNewLast) {
    ReportSet set = setOf({"a", "b", "c"});
    // Row 2 was the last, so the selection falls back to row 1. Deleting row 0 next moves "b" up
    // into the selected place.
    ASSERT_TRUE(deleteItem(set, 2));
    EXPECT_EQ(order(set), "ab");
    EXPECT_EQ(set.CurrentItem, 1);
    ASSERT_TRUE(deleteItem(set, 0));
    EXPECT_EQ(order(set), "b");
    EXPECT_EQ(set.CurrentItem, 0);
    EXPECT_TRUE(set.Changed);
    // A row outside the list is refused with false.
    EXPECT_FALSE(deleteItem(set, 5));
}

TEST(ReportSet, MovingAndDraggingKeepTheCurrentItemOnTheMovedOne) {
    ReportSet set = setOf({"a", "b", "c", "d"});
    set.CurrentItem = 0;
    EXPECT_FALSE(moveCurrent(set, -1));
    EXPECT_TRUE(moveCurrent(set, +1));
    EXPECT_EQ(order(set), "bacd");
    EXPECT_EQ(set.CurrentItem, 1);
    // The target is the place in the list once the item is out: "b" leaves "acd" and goes in at 3,
    // giving "acdb".
    ASSERT_TRUE(moveItem(set, 0, 3));
    EXPECT_EQ(order(set), "acdb");
    EXPECT_EQ(set.CurrentItem, 3);
    ASSERT_TRUE(moveItem(set, 3, 0));
    EXPECT_EQ(order(set), "bacd");
    set.CurrentItem = 3;
    EXPECT_FALSE(moveCurrent(set, +1));
}

TEST(ReportSet, DuplicateAppendsAWholeCopyAndSelectsIt) {
    ReportSet set = setOf({"a", "b"});
    // The nested arrays are filled at different places so that the comparison below would notice a
    // copy that left them out.
    set.Items[0].Relations[2] = {"R", "f", "i", "t"};
    set.Items[0].Joins[0] = {"J", "T"};
    set.Items[0].Parameters[9] = {"P", "v"};
    // The result is the new item's row, or -1 when there is no such row to copy.
    EXPECT_EQ(duplicateItem(set, 0), 2);
    EXPECT_EQ(set.Items[2], set.Items[0]);
    EXPECT_EQ(set.CurrentItem, 2);
    EXPECT_EQ(duplicateItem(set, 7), -1);
}

TEST(ReportSet, ABlankItemShowsDestinationPAndUsagesS) {
    ReportSet set;
    newItem(set);
    ReportItem& it = *set.current();
    EXPECT_TRUE(it.isBlank());
    applyShownDefaults(it, "Orders");
    EXPECT_EQ(it.RI_PRINTER, 'P');
    EXPECT_EQ(it.RI_SCOPE, 'S');
    EXPECT_EQ(it.RI_QUERY, 'S');
    EXPECT_EQ(it.DataSource, "");  // not an SQL item
    it.ReportType = kTypeSql;
    // The defaults can be applied again to the same item: the data source was still empty and is
    // filled now that the type is SQL.
    applyShownDefaults(it, "Orders");
    EXPECT_EQ(it.DataSource, "Orders");
}

}  // namespace
}  // namespace kz::launcher
