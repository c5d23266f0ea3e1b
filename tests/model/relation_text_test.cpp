// Relations by number, their list lines and sentences, and scan groups.
#include <gtest/gtest.h>

#include "tests/model/model_test_support.h"

namespace kz {
namespace {

using test::table;
using test::TableModel;

// The master CUST; ORDERS looked up through CUSTNO (by the tag CUSTNO of a
// file with tags), NOTES through NAME, ITEMS and PAYS scanned from CUST.
struct Relations : ::testing::Test {
    TableModel t;
    CKzComposite& m = t.model;
    int orders = -1, notes = -1, items = -1, pays = -1;

    void SetUp() override {
        t.open("CUST.DBF", table({{"CUSTNO", 'N', 4}, {"NAME", 'C', 8}, {"CUSTREGION", 'N', 2}}));
        orders = t.open("ORDERS.DBF", table({{"CUSTNO", 'N', 4}}));
        notes = t.open("NOTES.DBF", table({{"TEXT", 'C', 8}}));
        items = t.open("ITEMS.DBF", table({{"ITEM", 'N', 4}}));
        pays = t.open("PAYS.DBF", table({{"PAID", 'N', 4}}));
        ASSERT_EQ(t.relate(orders, "CUSTNO", 0), EngineError::Ok);
        // NOTES is linked through the character field NAME: the relation is
        // made on a number and given its link afterwards (the texts read
        // only the slot).
        ASSERT_EQ(t.relate(notes, "CUSTNO", 0), EngineError::Ok);
        m.Slot(notes)->linkField = t.index("NAME");
        ASSERT_EQ(t.relate(items, "CUSTNO", 2), EngineError::Ok);
        ASSERT_EQ(t.relate(pays, "CUSTREGION", 2, kRelNoMatchSkip), EngineError::Ok);
        m.Slot(0)->alias = "CUST";
        useTag(orders, "CUSTNO");
        useTag(notes, "BYTEXTLONGTAG");
        // The look-ups are read where their fields are evaluated.
        for (auto& f : m.fields) f->fieldFlags |= kFfUsed;
        ASSERT_EQ(m.BuildEvaluationOrder(), nullptr);
        m.BuildRelationTree();
    }
    void useTag(int slot, const std::string& tag) {
        TableSlot* s = m.Slot(slot);
        s->indexPath = "/data/" + s->alias + ".CDX";
        s->tagName = tag;
        s->fileFlags |= kSfIndexTags;
    }
    std::string line(const std::string& alias) {
        std::string out;
        EXPECT_EQ(m.FormatRelation(m.FindRelationByAlias(alias), out), 0) << alias;
        return out;
    }
    std::string sentence(const std::string& alias) {
        std::string out;
        EXPECT_EQ(m.DescribeRelation(m.FindRelationByAlias(alias), out), 0) << alias;
        return out;
    }
};

TEST_F(Relations, TheExampleLookUpByteForByte) {
    EXPECT_EQ(sentence("ORDERS"),
              "For each CUST record, use the CUSTNO field to look up the matching ORDERS table record using the "
              "CUSTNO index tag. If no record is found,\tuse one blank ORDERS table record. ");
    EXPECT_EQ(line("ORDERS"), "lookup(CUST-->CUSTNO, ORDERS : CUSTNO, blank)");
}

TEST_F(Relations, NumbersFollowTheReadingOrder) {
    EXPECT_EQ(m.GetRelationSlot(0), m.Slot(0));
    std::vector<std::string> order;
    for (int n = 0; TableSlot* s = m.GetRelationSlot(n); ++n) order.push_back(s->alias);
    // The scan tables in tree order; each look-up where the master's chain reads it.
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(order[0], "CUST");
    EXPECT_EQ(m.FindRelationByAlias("cust"), 0);
    EXPECT_EQ(m.FindRelationByAlias("NOSUCH"), -1);
    EXPECT_EQ(m.GetRelationSlot(5), nullptr);
    EXPECT_EQ(m.GetRelationSlot(100), nullptr);
    std::string out = "untouched";
    EXPECT_EQ(m.FormatRelation(7, out), 1);
    EXPECT_EQ(m.DescribeRelation(0, out), 1);
    EXPECT_EQ(out, "untouched");
}

TEST_F(Relations, ListLinesAndSentencesByKind) {
    TableSlot* n = m.Slot(notes);
    struct {
        int partial;
        std::uint8_t flags;
        const char* line;
        const char* sentencePart;
    } cases[] = {
        {0, kRelNoMatchBlank, "lookup(CUST-->NAME, NOTES : BYTEXTLO, full,\tblank)",
         "use the NAME field to look up the matching NOTES table record using the BYTEXTLONGTAG index tag. "},
        {1, kRelNoMatchTerminate, "lookup(CUST-->NAME, NOTES : BYTEXTLO, 1 char,\tterminate)",
         "use 1 NAME character to look up the partially matching NOTES table record"},
        {3, kRelNoMatchSkip | kRelApproximate, "approx(CUST-->NAME, NOTES : BYTEXTLO, 3 chars,\tskip)",
         "use 3 NAME characters to look up the partially matching or next NOTES table record"},
    };
    for (const auto& c : cases) {
        n->partialMatchLength = c.partial;
        n->relationFlags = static_cast<std::uint8_t>((n->relationFlags & ~0x64) | c.flags);
        EXPECT_EQ(line("NOTES"), c.line);
        EXPECT_NE(sentence("NOTES").find(c.sentencePart), std::string::npos) << sentence("NOTES");
    }
    EXPECT_NE(sentence("NOTES").find("found,\tskip the CUST table record. "), std::string::npos);
    n->relationFlags = static_cast<std::uint8_t>((n->relationFlags & ~0x60) | kRelNoMatchTerminate);
    EXPECT_NE(sentence("NOTES").find("found,\tterminate the report. "), std::string::npos);

    // A record number link; an index file without tags by its base name.
    TableSlot* o = m.Slot(orders);
    o->indexPath = std::string(1, '\xFF');
    o->fileFlags = 0;
    EXPECT_EQ(line("ORDERS"), "lookup(CUST-->CUSTNO, ORDERS : Recno, blank)");
    EXPECT_NE(sentence("ORDERS").find("using the record number link. "), std::string::npos);
    o->indexPath = "/data/byno.ntx";  // named by its base name as the program writes it
    EXPECT_EQ(line("ORDERS"), "lookup(CUST-->CUSTNO, ORDERS : BYNO, blank)");
    EXPECT_NE(sentence("ORDERS").find("using the BYNO index file. "), std::string::npos);

    // A linking field of more than 10 characters: cut in the line only.
    FieldEntry* longLink = t.calc("CUSTOMERNUMBER", "CUSTNO");
    o->linkField = m.GetFieldIndex(longLink);
    EXPECT_EQ(line("ORDERS"), "lookup(CUSTOMERNU, ORDERS : BYNO, blank)");
    EXPECT_NE(sentence("ORDERS").find("use the CUSTOMERNUMBER field to"), std::string::npos);
}

TEST_F(Relations, ScanGroupsAndMoveUp) {
    const int itemsNumber = m.FindRelationByAlias("ITEMS");
    CKzComposite::ScanGroupList group;
    ASSERT_EQ(m.GetScanGroup(itemsNumber, group), 0);
    EXPECT_EQ(group.aliases, (std::vector<std::string>{"ITEMS", "PAYS"}));
    EXPECT_FALSE(group.terminate);
    EXPECT_TRUE(m.IsInScanGroup(itemsNumber));
    EXPECT_FALSE(m.IsInScanGroup(0));
    EXPECT_EQ(sentence("ITEMS"),
              "For each CUST record, use the CUSTNO field to scan the matching ITEMS table records using the "
              "record number link. If no record is found,\tuse one blank ITEMS table record. Scan PAYS after ITEMS. "
              "If no records are found in the scan group,\tcontinue the report. ");
    EXPECT_NE(sentence("PAYS").find("found,\tskip scan of PAYS table. Scan ITEMS before PAYS. "), std::string::npos);

    // Move PAYS up, the group ending the report when it finds nothing.
    int number = m.FindRelationByAlias("PAYS");
    group.aliases = {"PAYS", "ITEMS"};
    group.terminate = true;
    bool changed = false;
    ASSERT_EQ(m.SetScanGroup(number, group, &changed), 0);
    EXPECT_TRUE(changed);
    EXPECT_EQ(m.GetRelationSlot(number)->alias, "PAYS");
    EXPECT_LT(number, m.FindRelationByAlias("ITEMS"));
    EXPECT_NE(sentence("PAYS").find("Scan ITEMS after PAYS. "), std::string::npos);
    EXPECT_NE(sentence("ITEMS").find("Scan PAYS before ITEMS. "), std::string::npos);
    EXPECT_NE(sentence("ITEMS").find("scan group,\tterminate the report. "), std::string::npos);

    // The same order again changes nothing; a table of another group is refused.
    ASSERT_EQ(m.SetScanGroup(number, group, &changed), 0);
    EXPECT_FALSE(changed);
    group.aliases = {"PAYS", "ORDERS"};
    EXPECT_EQ(m.SetScanGroup(number, group), 1);
}

}  // namespace
}  // namespace kz
