// The relation tree, its walk, the relation levels and the small queries
// over the tables of scan groups.
#include <gtest/gtest.h>

#include "tests/model/model_test_support.h"

namespace kz {
namespace {

using test::table;
using test::TableModel;

// The walk position is kept in the model, so it is reset first; without that, a call after an
// earlier walk would begin where that one stopped. The loop ends at the first null table.
std::vector<std::string> walkAliases(CKzComposite& m) {
    std::vector<std::string> out;
    m.ResetRelationTreeWalk();
    while (TableSlot* t = m.NextTableInRelationTree()) out.push_back(t->alias);
    return out;
}

// Tables named by their aliases: M the master, then related tables.
struct Tables : TableModel {
    // Field names are built from the alias, so add("A", ...) makes A.DBF with AK and AV. No two
    // tables share a field name, and relate() can name a link field without saying whose it is.
    // The table is only opened here; relate() links it afterwards.
    int add(const std::string& alias, const std::string& linkValueField) {
        const int slot = open(alias + ".DBF", table({{alias + "K", 'N', 4}, {alias + "V", 'N', 4}}));
        (void)linkValueField;
        return slot;
    }
};

TEST(RelationTree, MasterAloneIsTheWholeWalk) {
    TableModel m;
    m.open("M.DBF", table({{"ID", 'N', 4}}));
    m.model.BuildRelationTree();
    m.model.ResetRelationTreeWalk();
    EXPECT_EQ(m.model.NextTableInRelationTree(), m.model.Slot(0));
    EXPECT_EQ(m.model.NextTableInRelationTree(), nullptr);
    // A finished walk stays finished: it gives null again until it is reset, and does not start
    // over at the master.
    EXPECT_EQ(m.model.NextTableInRelationTree(), nullptr);
    std::array<std::uint8_t, kMaxTables> byLevel{};
    m.model.ListTablesByLevel(byLevel);
    // 255 marks an entry holding no table. The master is not listed, so with no related table
    // every entry is 255.
    for (std::uint8_t s : byLevel) EXPECT_EQ(s, 255);
    EXPECT_TRUE(m.model.HasNoSiblingTables());
}

TEST(RelationTree, ScanTablesHangDepthFirstAndLookupsStayOutside) {
    Tables m;
    m.open("M.DBF", table({{"MA", 'N', 4}, {"MB", 'N', 4}}));
    const int a = m.add("A", "MA");
    const int b = m.add("B", "MB");
    const int l = m.add("L", "AK");
    const int c = m.add("C", "LK");
    ASSERT_EQ(m.relate(a, "MA", 2), EngineError::Ok);
    ASSERT_EQ(m.relate(b, "MB", 2), EngineError::Ok);
    ASSERT_EQ(m.relate(l, "AK", 0), EngineError::Ok);  // a look-up on A
    ASSERT_EQ(m.relate(c, "LV", 2), EngineError::Ok);  // a scan on the look-up: a child of A
    // A's child C comes before A's sibling B, and the look-up L is absent although C is linked
    // through its field LV.
    EXPECT_EQ(walkAliases(m.model), (std::vector<std::string>{"M", "A", "C", "B"}));
    const TableSlot* look = m.model.Slot(l);
    EXPECT_EQ(look->parent, nullptr);
    EXPECT_EQ(look->firstChild, nullptr);
    // A look-up takes the level of the table it hangs on, here A's 1, while a scan adds one: C,
    // scanned from L, is at 1 + 1 = 2.
    EXPECT_EQ(look->level, 1);
    EXPECT_EQ(m.model.Slot(c)->level, 2);
    EXPECT_EQ(m.model.Slot(c)->parent, m.model.Slot(a));
    // The master is its own parent, so a climb through the parents has to stop at slot 0; waiting
    // for null would never end.
    EXPECT_EQ(m.model.Slot(0)->parent, m.model.Slot(0));

    // NextTableAtLevel moves the same walk position, which walkAliases left at the end. C, at
    // level 2, is passed over between A and B.
    m.model.ResetRelationTreeWalk();
    EXPECT_EQ(m.model.NextTableAtLevel(1), m.model.Slot(a));
    EXPECT_EQ(m.model.NextTableAtLevel(1), m.model.Slot(b));
    EXPECT_EQ(m.model.NextTableAtLevel(1), nullptr);

    std::array<std::uint8_t, kMaxTables> byLevel{};
    m.model.ListTablesByLevel(byLevel);
    // Lowest level first: A, B and L at level 1, then C at level 2. The look-up is listed here
    // though it is outside the tree.
    EXPECT_EQ(byLevel[0], a);
    EXPECT_EQ(byLevel[1], b);
    EXPECT_EQ(byLevel[2], l);
    EXPECT_EQ(byLevel[3], c);
    EXPECT_EQ(byLevel[4], 255);

    std::vector<std::string> aliases;
    std::vector<int> slots;
    EXPECT_EQ(m.model.ListSiblingTables(b, aliases, slots), 1);
    // The list includes the table asked about.
    EXPECT_EQ(aliases, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(m.model.HasSiblingTable(a));
    EXPECT_FALSE(m.model.HasSiblingTable(c));
    EXPECT_FALSE(m.model.HasNoSiblingTables());
    // The root that drives the look-up's table is the scan table above it.
    EXPECT_EQ(m.model.FindRootTable(m.model.Slot(l)), m.model.Slot(a));
}

TEST(RelationTree, RebuildKeepsTheChildrenOrderAndAppendsNewOnes) {
    Tables m;
    m.open("M.DBF", table({{"MA", 'N', 4}, {"MB", 'N', 4}, {"MC", 'N', 4}}));
    const int x = m.add("X", "MA");
    const int y = m.add("Y", "MB");
    ASSERT_EQ(m.relate(x, "MA", 2), EngineError::Ok);
    ASSERT_EQ(m.relate(y, "MB", 2), EngineError::Ok);
    EXPECT_EQ(walkAliases(m.model), (std::vector<std::string>{"M", "X", "Y"}));
    // Y moved before X (as the relations dialog moves a relation up).
    TableSlot* master = m.model.Slot(0);
    TableSlot* sx = m.model.Slot(x);
    TableSlot* sy = m.model.Slot(y);
    // Both links of each child and the master's firstChild have to agree, so all five are set
    // before the rebuild. The parents stay as they are.
    master->firstChild = sy;
    sy->previousSibling = nullptr;
    sy->nextSibling = sx;
    sx->previousSibling = sy;
    sx->nextSibling = nullptr;
    m.model.BuildRelationTree();
    // The rebuild keeps the order found in the links; slot order would put X first again.
    EXPECT_EQ(walkAliases(m.model), (std::vector<std::string>{"M", "Y", "X"}));
    const int z = m.add("Z", "MC");
    ASSERT_EQ(m.relate(z, "MC", 2), EngineError::Ok);
    EXPECT_EQ(walkAliases(m.model), (std::vector<std::string>{"M", "Y", "X", "Z"}));
}

TEST(RelationTree, LevelsSettleInAnySlotOrder) {
    Tables m;
    m.open("M.DBF", table({{"MA", 'N', 4}}));
    // Slots in the reverse of the chain: C on B on A on the master.
    const int c = m.add("C", "");
    const int b = m.add("B", "");
    const int a = m.add("A", "");
    ASSERT_EQ(m.relate(a, "MA", 2), EngineError::Ok);
    ASSERT_EQ(m.relate(b, "AK", 0), EngineError::Ok);
    ASSERT_EQ(m.relate(c, "BK", 2), EngineError::Ok);
    EXPECT_EQ(m.model.ComputeTableLevels(), 0);
    EXPECT_EQ(m.model.Slot(a)->level, 1);
    EXPECT_EQ(m.model.Slot(b)->level, 1);
    EXPECT_EQ(m.model.Slot(c)->level, 2);
    // A table linked through a field of no table is at level 0; one whose
    // link leads nowhere stays unresolved.
    m.calc("K", "1+1");
    m.model.Slot(a)->linkField = m.index("K");
    m.model.Slot(b)->linkField = 9999;
    // The result is 0 when every level settled, and 1 here because B's link, 9999, is no field's
    // index.
    EXPECT_EQ(m.model.ComputeTableLevels(), 1);
    EXPECT_EQ(m.model.Slot(a)->level, 1);  // 0, plus one for the scan
    EXPECT_EQ(m.model.Slot(b)->level, 255);
    // C is linked through B's field BK, so it cannot settle either.
    EXPECT_EQ(m.model.Slot(c)->level, 255);
}

TEST(RelationTree, UnlinkingLetsGoOfALinkFieldKeptOnlyForTheRelation) {
    Tables m;
    m.open("M.DBF", table({{"MA", 'N', 4}}));
    const int a = m.add("A", "");
    const int b = m.add("B", "");
    FieldEntry* placeholder = m.model.AddFieldEntry();
    placeholder->name = "GONE";
    placeholder->fieldFlags = kFfNumeric;
    placeholder->useFlags = 0x100;
    ASSERT_EQ(m.relate(a, "GONE", 0), EngineError::Ok);
    ASSERT_EQ(m.relate(b, "GONE", 0), EngineError::Ok);
    // Each relation through the field counts once; unlinking A leaves one, and unlinking B removes
    // the entry, so placeholder is not used after that.
    EXPECT_EQ(placeholder->linkCount, 2);
    EXPECT_TRUE(placeholder->fieldFlags & kFfLinkField);
    m.model.UnlinkTable(a);
    EXPECT_EQ(m.model.Slot(a)->linkField, -1);
    EXPECT_EQ(m.model.Slot(a)->relationFlags, 0);
    EXPECT_GE(m.index("GONE"), 0);  // B still uses it
    m.model.UnlinkTable(b);
    EXPECT_EQ(m.index("GONE"), -1);
}

TEST(RelationTree, ChangedTablesOfTheCurrentAndPreviousRecord) {
    Tables m;
    m.open("M.DBF", table({{"MA", 'N', 4}}));
    const int a = m.add("A", "");
    ASSERT_EQ(m.relate(a, "MA", 2), EngineError::Ok);
    TableSlot* t = m.model.Slot(a);
    t->state = kStRecordChanged;
    EXPECT_NE(m.model.TestTableStateBit(a, true), 0u);
    EXPECT_EQ(m.model.TestTableStateBit(a, false), 0u);
    // A slot number with no table behind it answers 0.
    EXPECT_EQ(m.model.TestTableStateBit(42, true), 0u);
    t->state = kStNoMatch;
    m.model.ClearFreeTableMarks();
    // The no-match mark was the only bit set, so clearing it leaves 0.
    EXPECT_EQ(t->state, 0u);
}

}  // namespace
}  // namespace kz
