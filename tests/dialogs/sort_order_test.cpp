// The Sort Order dialog's rows: Insert (refused on the last slot or when
// the last holds a field), Delete, the next used slot, and OK's checks of
// a heading and of a field chosen twice (in either direction).
#include <gtest/gtest.h>

#include "dialogs/data/sort_order.h"

namespace kz::data {
namespace {

SortRows rowsOf(std::initializer_list<int> fields) {
    SortRows rows;
    std::size_t i = 0;
    for (int f : fields) rows[i++].field = f;
    return rows;
}

std::vector<int> fieldsOf(const SortRows& rows) {
    std::vector<int> out;
    for (const SortSlot& s : rows) out.push_back(s.field);
    return out;
}

TEST(SortRows, InsertAndDeleteMoveTheSlotsBelow) {
    SortRows rows = rowsOf({4, 7, 9});
    rows[1].ascending = false;
    ASSERT_TRUE(insertSortSlot(rows, 1));
    EXPECT_EQ(fieldsOf(rows), (std::vector<int>{4, -1, 7, 9, -1, -1, -1, -1}));
    EXPECT_TRUE(rows[1].ascending);
    EXPECT_FALSE(rows[2].ascending);
    EXPECT_EQ(NextUsedSortSlot(rows, 1), 2);
    deleteSortSlot(rows, 0);
    EXPECT_EQ(fieldsOf(rows), (std::vector<int>{-1, 7, 9, -1, -1, -1, -1, -1}));
    EXPECT_EQ(NextUsedSortSlot(rows, 3), kSortSlots);

    SortRows full = rowsOf({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_FALSE(insertSortSlot(full, 0));
    SortRows last = rowsOf({1});
    EXPECT_FALSE(insertSortSlot(last, 7));
    EXPECT_EQ(fieldsOf(full), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(SortRows, OkRefusesAHeadingAndAFieldTwice) {
    CKzDoc doc;
    SortOrderModel model(doc, false);
    SortRows twice = rowsOf({3, -1, 5, 3});
    twice[3].ascending = false;
    const auto refused = model.check(twice);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, 645u);
    EXPECT_EQ(refused->slot, 3);

    SortRows heading = rowsOf({3});
    heading[2].heading = true;
    ASSERT_TRUE(model.check(heading));
    EXPECT_EQ(model.check(heading)->message, 631u);
    EXPECT_EQ(model.check(heading)->slot, 2);
    EXPECT_FALSE(model.check(rowsOf({3, -1, 5})));
}

}  // namespace
}  // namespace kz::data
