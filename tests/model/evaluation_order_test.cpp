// The evaluation order: which chain each calculation, total and related
// table's field lands in, what cannot be ordered, and the total levels.
#include <gtest/gtest.h>

#include "tests/model/model_test_support.h"

namespace kz {
namespace {

using test::DbfField;
using test::table;
using test::TableModel;
using Names = std::vector<std::string>;

// A master table with a look-up (CUST, by record number from CUSTNO) and a
// scan relation (LINES, by record number from LINENO).
struct OrderModel : TableModel {
    int master, cust, lines;
    OrderModel() {
        master = open("M.DBF", table({{"ID", 'N', 4}, {"NAME", 'C', 10}, {"CUSTNO", 'N', 4}, {"LINENO", 'N', 4}}));
        cust = open("CUST.DBF", table({{"CNAME", 'C', 10}}));
        lines = open("LINES.DBF", table({{"QTY", 'N', 4}}));
        // The last argument picks the kind of relation: 0 makes CUST a look-up, 2 makes LINES a
        // scan relation. EXPECT is used because the ASSERT macros return, which a constructor does
        // not allow.
        EXPECT_EQ(relate(cust, "CUSTNO", 0), EngineError::Ok);
        EXPECT_EQ(relate(lines, "LINENO", 2), EngineError::Ok);
    }
};

TEST(EvaluationOrder, EachEntryJoinsTheChainOfTheTablesItReads) {
    OrderModel m;
    m.calc("K", "1+2");
    m.calc("MC", "NAME", 0);
    m.calc("CC", "CNAME", 0);
    m.calc("LC", "QTY*2");
    // AC reads LINES only through LC, and ID from the master table. It still has to wait for the
    // scan relation, so it lands after LC in the LINES chain.
    m.calc("AC", "LC+ID");
    EXPECT_EQ(m.model.BuildEvaluationOrder(), nullptr);
    EXPECT_EQ(TableModel::names(m.model.chains.tableFreeChain), Names{"K"});
    // Reaching CNAME reads the look-up table, before the calculation that needs it.
    EXPECT_EQ(m.tableChain(m.master), (Names{"CNAME", "MC", "CC"}));
    EXPECT_EQ(m.tableChain(m.lines), (Names{"LC", "AC"}));
    EXPECT_EQ(m.model.chains.afterTablesChain, nullptr);
    // A scan relation puts its table one level below its parent, while a look-up stays on the
    // parent's level, which is why CNAME and CC sit in the master's chain.
    EXPECT_EQ(m.model.Slot(m.lines)->level, 1);
    EXPECT_EQ(m.model.Slot(m.cust)->level, 0);
    for (const auto& f : m.model.fields) EXPECT_FALSE(f->fieldFlags & kFfWorkMark) << f->name;
}

TEST(EvaluationOrder, CircularDefinitionsAreLeftUnorderedAndTheFirstIsNamed) {
    OrderModel m;
    // A starts as a constant so that B can be compiled against it. Only then is A's text changed
    // to refer to B and recompiled, which closes the circle.
    FieldEntry* a = m.calc("A", "1");
    m.calc("B", "A+1");
    a->exprText = "B+1";
    ASSERT_EQ(expr::recompileField(m.model, *a, true), 0);
    m.calc("BROKEN", "NOSUCH+1");  // no code: never reported
    // The result is the entry defined first of those in the circle; null would mean that
    // everything could be ordered. Only A and B count as unordered.
    EXPECT_EQ(m.model.BuildEvaluationOrder(), a);
    EXPECT_EQ(m.model.chains.unordered.size(), 2u);
    m.model.ShowEvaluationOrderError(*a);
    ASSERT_EQ(m.host.boxes.size(), 1u);
    EXPECT_EQ(m.host.boxes[0], "Calculation 'A' must be edited.  Unable to determine evaluation order");
}

TEST(EvaluationOrder, TableLinkedThroughATotalIsReadAfterTheTables) {
    TableModel m;
    m.open("M.DBF", table({{"CUSTNO", 'N', 4}}));
    const int look = m.open("LOOK.DBF", table({{"LNAME", 'C', 10}}));
    // The value of T is complete only once the records have been read, so the LOOK record it
    // points to is found late. LNAME and then LC move to the after-tables chain, while T stays in
    // the master's.
    m.total("T", "CUSTNO", 255);
    ASSERT_EQ(m.relate(look, "T", 0), EngineError::Ok);
    m.calc("LC", "LNAME", 0);
    EXPECT_EQ(m.model.BuildEvaluationOrder(), nullptr);
    EXPECT_TRUE(m.entry("LNAME")->fieldFlags & kFfTotalDerived);
    EXPECT_EQ(m.tableChain(0), Names{"T"});
    EXPECT_EQ(TableModel::names(m.model.chains.afterTablesChain), (Names{"LNAME", "LC"}));
}

TEST(EvaluationOrder, BranchesMarkTheDeeperTablesAndSiblingsShareOneChain) {
    TableModel m;
    m.open("M.DBF", table({{"A", 'N', 4}, {"B", 'N', 4}}));
    const int s1 = m.open("S1.DBF", table({{"C", 'N', 4}}));
    const int s3 = m.open("S3.DBF", table({{"D", 'N', 4}}));
    ASSERT_EQ(m.relate(s1, "A", 2), EngineError::Ok);
    ASSERT_EQ(m.relate(s3, "C", 2), EngineError::Ok);
    m.model.BuildEvaluationOrder();
    // One chain of tables: nothing branches.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(m.model.Slot(i)->fileFlags & kSfBelowBranch) << i;

    // S2 becomes a second scan relation of M, so M now branches. S1 and S2, the siblings at the
    // branch, stay unmarked; S3, which hangs below S1, gets the mark.
    const int s2 = m.open("S2.DBF", table({{"E", 'N', 4}}));
    ASSERT_EQ(m.relate(s2, "B", 2), EngineError::Ok);
    m.calc("CE", "E+1");
    EXPECT_EQ(m.model.BuildEvaluationOrder(), nullptr);
    EXPECT_FALSE(m.model.Slot(s1)->fileFlags & kSfBelowBranch);
    EXPECT_FALSE(m.model.Slot(s2)->fileFlags & kSfBelowBranch);
    EXPECT_TRUE(m.model.Slot(s3)->fileFlags & kSfBelowBranch);
    // S2's calculation goes to the chain of its first sibling, S1.
    EXPECT_EQ(m.tableChain(s1), Names{"CE"});
    EXPECT_EQ(m.model.Slot(s2)->fieldChain, -1);
}

// A query that needs one field.
struct OneFieldQuery : RecordQuery {
    int field = -1;
    bool refersToField(int i) const override { return i == field; }
};

TEST(EvaluationOrder, WhatTheQueryNeedsComesFirst) {
    TableModel m;
    m.open("M.DBF", table({{"ID", 'N', 4}}));
    m.calc("A", "ID+1");
    m.calc("Q", "ID+2");
    OneFieldQuery query;
    query.field = m.index("Q");
    m.model.recordQuery = &query;
    EXPECT_EQ(m.model.BuildEvaluationOrder(), nullptr);
    // By order of definition A would come first. Q moves ahead because the query refers to it, and
    // bit 0x800 of its use flags records this.
    EXPECT_EQ(m.tableChain(0), (Names{"Q", "A"}));
    EXPECT_TRUE(m.entry("Q")->useFlags & 0x800);
    EXPECT_FALSE(m.entry("A")->useFlags & 0x800);
}

TEST(EvaluationOrder, LowestPreprocessedTotalLevel) {
    struct Case {
        std::vector<std::uint8_t> levels;
        int expected;
    };
    // 255 outranks the other levels here, so {3, 1, 255} gives 255 and not 1. Without a 255 the
    // smallest number wins, as 0 does in {2, 0, 5}, and -1 reports that no total is pre-processed.
    const Case cases[] = {{{3, 1, 255}, 255}, {{3, 1}, 1}, {{}, -1}, {{255, 2}, 255}, {{2, 0, 5}, 0}};
    for (const auto& c : cases) {
        TableModel m;
        m.open("M.DBF", table({{"ID", 'N', 4}}));
        for (std::uint8_t level : c.levels) m.total("T", "ID", level, true);
        m.total("RUNNING", "ID", 0);  // not pre-processed: not counted
        EXPECT_EQ(m.model.GetLowestPreprocessedTotalLevel(), c.expected);
    }
}

TEST(EvaluationOrder, TotalsAreAvailableAtTheirLevelAndAbove) {
    TableModel m;
    m.open("M.DBF", table({{"ID", 'N', 4}}));
    const FieldEntry* group1 = m.total("G1", "ID", 1);
    const FieldEntry* report = m.total("R", "ID", 255);
    const FieldEntry* plain = m.entry("ID");
    struct Case {
        const FieldEntry* entry;
        int level;
        bool available;
    };
    // The group 1 total can be used at levels 0, 1, 254 and 255, but not at the deeper level 2.
    // The report total is refused at 0 and accepted at 255, and a field that is no total is
    // accepted at 3.
    const Case cases[] = {{group1, 1, true},   {group1, 0, true},  {group1, 2, false},  {group1, 254, true},
                          {group1, 255, true}, {report, 0, false}, {report, 255, true}, {plain, 3, true}};
    for (const auto& c : cases)
        EXPECT_EQ(m.model.IsTotalAvailableAtLevel(c.level, *c.entry), c.available) << c.entry->name << " " << c.level;
}

}  // namespace
}  // namespace kz
