// The Group Order dialog's rows and its OK over a document's group levels:
// gaps close, options go only with a field, Insert needs room, and a row
// that names no field writes nothing.
#include "dialogs/data/group_order.h"

#include <gtest/gtest.h>

#include "calc_fixture.h"
#include "document/kz_doc.h"

namespace kz::data::test {
namespace {

using fields::test::CalcModel;

struct GroupOrderRows : ::testing::Test {
    CalcModel m;
    CKzDoc doc;
    std::vector<std::string> boxes;
    int apply(const GroupRowArray& rows) {
        return applyGroupRows(doc, m.model, rows, [this](std::string_view t) { boxes.emplace_back(t); });
    }
    GroupRow row(int field, std::initializer_list<int> on = {}) {
        GroupRow r;
        r.field = field;
        for (int o : on) r.options[std::size_t(o)] = true;
        return r;
    }
};

TEST_F(GroupOrderRows, OkClosesGapsAndKeepsOptionsOnlyWithAField) {
    doc.groups[0].flags2 = 0x7;
    doc.groups[2].flags1 = 0x40;  // a bit the dialog does not own stays
    GroupRowArray rows;
    rows[0] = row(m.name, {0, 4});       // Print Once, Repeat Header
    rows[1] = row(kNoGroupField, {1});  // an option without field is dropped
    rows[2] = row(m.amount, {2, 3});     // Swap Header, Swap Footer
    EXPECT_EQ(apply(rows), -1);
    EXPECT_EQ(doc.groups[0].field, m.name);
    EXPECT_EQ(doc.groups[0].flags1, 0x4 | 0x20);
    EXPECT_EQ(doc.groups[0].flags2, 0x7);
    EXPECT_EQ(doc.groups[1].field, m.amount);
    EXPECT_EQ(doc.groups[1].flags1, 0x40 | 0x10 | 0x8);
    for (int r = 2; r < kGroupRows; ++r) {
        EXPECT_EQ(doc.groups[std::size_t(r)].field, -1) << r;
        EXPECT_EQ(doc.groups[std::size_t(r)].flags1, 0) << r;
    }
    EXPECT_TRUE(doc.modified);

    // Read back, the rows show what was written; OK again changes nothing.
    doc.modified = false;
    const GroupRowArray shown = groupRowsOf(doc);
    EXPECT_EQ(shown[1].field, m.amount);
    EXPECT_TRUE(shown[1].options[2] && shown[1].options[3] && !shown[1].options[0]);
    EXPECT_EQ(apply(shown), -1);
    EXPECT_FALSE(doc.modified);
}

TEST_F(GroupOrderRows, ARowNamingNoFieldRefusesOkAndWritesNothing) {
    doc.groups[0].field = m.qty;
    doc.groups[0].flags1 = 0x2;
    GroupRowArray rows;
    rows[0] = row(m.name, {0});
    rows[1] = row(m.amount);
    rows[2] = row(kNotAField);
    EXPECT_EQ(apply(rows), 2);
    EXPECT_EQ(doc.groups[0].field, m.qty);
    EXPECT_EQ(doc.groups[0].flags1, 0x2);
    EXPECT_EQ(doc.groups[1].field, -1);
    EXPECT_FALSE(doc.modified);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GroupOrderRows, ResetThenOkRemovesEveryGroup) {
    doc.groups[0].field = m.name;
    doc.groups[0].flags1 = 0x4;
    GroupRowArray rows = groupRowsOf(doc);
    EXPECT_TRUE(rows[0].options[0]);
    resetGroupRows(rows);
    EXPECT_EQ(apply(rows), -1);
    EXPECT_EQ(doc.groups[0].field, -1);
    EXPECT_EQ(doc.groups[0].flags1, 0);
    EXPECT_TRUE(doc.modified);
}

TEST_F(GroupOrderRows, InsertAndDeleteMoveRowsWithTheirOptions) {
    GroupRowArray rows;
    for (int r = 0; r < 5; ++r) rows[std::size_t(r)] = row(100 + r, {r % kGroupOptions});
    ASSERT_TRUE(insertGroupRow(rows, 2));
    EXPECT_EQ(rows[1].field, 101);
    EXPECT_EQ(rows[2].field, kNoGroupField);
    EXPECT_FALSE(rows[2].options[2]);
    EXPECT_EQ(rows[3].field, 102);
    EXPECT_TRUE(rows[3].options[2]);
    EXPECT_EQ(rows[5].field, 104);
    deleteGroupRow(rows, 2);
    EXPECT_EQ(rows[2].field, 102);
    EXPECT_TRUE(rows[2].options[2]);
    EXPECT_EQ(rows[4].field, 104);
    EXPECT_EQ(rows[7].field, kNoGroupField);

    // No room: the last row is current, or the last row holds a field.
    EXPECT_FALSE(insertGroupRow(rows, 7));
    rows[7] = row(107);
    const GroupRowArray before = rows;
    EXPECT_FALSE(insertGroupRow(rows, 0));
    EXPECT_EQ(rows[0].field, before[0].field);
    EXPECT_EQ(rows[7].field, 107);
}

}  // namespace
}  // namespace kz::data::test
