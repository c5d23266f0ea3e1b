/*
 * Checks how totals are defined, edited and moved between reset levels, on a small calculation
 * model that is made anew for each test. A choice is handed to a definition, which either refuses
 * it with one message and a control to correct, or makes or changes a field that the test then
 * inspects. An edit first names its total, is applied, and is then finished, which also clears the
 * marks it left on other fields. The last tests cover moving a whole level at once and the mapping
 * between list lines and levels.
 */
#include "dialogs/fields/total_definition.h"

#include <gtest/gtest.h>

#include "calc_fixture.h"
#include "dialogs/fields/edit_reset.h"
#include "document/kz_doc.h"

namespace kz::fields::test {
namespace {

// The reset level comes last here although it stands before the accumulation in the choice itself,
// so that most calls can leave it at the grand total. Mind the order when passing both.
TotalChoice choose(const char* name, int kind, int source, int accumulation = kAccumulateAutomatic,
                   const char* condition = "", int reset = kLevelGrand) {
    return {name, kind, source, reset, accumulation, false, condition};
}

// Keeps the errors in order, so a test can check both the text and that there was exactly one.
struct Errors : CalcPrompts {
    std::vector<std::string> shown;
    void error(std::string_view m) override { shown.emplace_back(m); }
};

TEST(TotalDefinition, SourcesFollowTheKindAndNeverTheTotalOrItsDependents) {
    CalcModel m;
    const int notes = m.addField("NOTES", 0, kFfMemo, 10);
    const int total = m.addTotal("SUMQ", m.qty);
    const int uses = m.define("TWICE", "SUMQ * 2");
    const FieldEntry& name = *m.model.GetFieldEntry(m.name);
    const FieldEntry& amount = *m.model.GetFieldEntry(m.amount);
    // Text can be counted and compared but not summed. A memo is refused even for a count.
    struct Case {
        const FieldEntry* field;
        int kind;
        bool ok;
    } cases[] = {
        {&name, kCount, true}, {&name, kMaximum, true},    {&name, kSum, false},
        {&amount, kSum, true}, {&amount, kVariance, true}, {m.model.GetFieldEntry(notes), kCount, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isTotalSource(*c.field, c.kind, nullptr), c.ok) << c.field->name << c.kind;

    TotalDefinition def(m.model);
    // Naming the edited total rules out the total itself and TWICE, which is calculated from it,
    // since either would make the total depend on its own value. AMOUNT does not depend on it and
    // stays allowed.
    def.setEdited(m.model.GetFieldEntry(total));
    EXPECT_FALSE(isTotalSource(*m.model.GetFieldEntry(total), kCount, def.edited()));
    EXPECT_FALSE(isTotalSource(*m.model.GetFieldEntry(uses), kCount, def.edited()));
    EXPECT_TRUE(isTotalSource(amount, kCount, def.edited()));
    // Finding the dependents leaves marks on field entries. They have to be gone afterwards, or
    // later work on the same model would see them.
    def.finish();
    EXPECT_EQ(m.model.GetFieldEntry(uses)->fieldFlags & (kFfWorkMark | kFfMarked), 0u);
}

TEST(TotalDefinition, FormatFollowsTheSourceAndASumGrowsByOnePlace) {
    CalcModel m;
    const int wide = m.addField("WIDE", 0, kFfNumeric, 18, 2);
    const int narrow = m.addField("NARROW", 0, kFfNumeric, 12, 2);
    // A sum needs room to grow: NARROW goes from 12 to 13 places, but WIDE is already at 18 and
    // stays there. An average keeps its source's width, a count gets 3 places and no decimals
    // whatever it counts, and a maximum of NAME keeps the text type and its 20 characters.
    struct Case {
        int source, kind, width, decimals;
        std::uint32_t picture;
    } cases[] = {
        {narrow, kSum, 13, 2, 0x3005},  {wide, kSum, 18, 2, 0x3005},     {narrow, kAverage, 12, 2, 0x3005},
        {m.name, kCount, 3, 0, 0x3005}, {m.name, kMaximum, 20, 0, 0x11},
    };
    int n = 0;
    for (const auto& c : cases) {
        TotalDefinition def(m.model);
        TotalChoice choice;
        // The totals made stay in the shared model, so a repeated name would be refused as already
        // used.
        choice.name = "T" + std::to_string(n++);
        choice.kind = c.kind;
        choice.source = c.source;
        ASSERT_TRUE(def.apply(choice)) << choice.name;
        const FieldEntry& t = *def.result();
        EXPECT_TRUE(t.isTotal());
        EXPECT_EQ(t.displayWidth, c.width) << choice.name;
        EXPECT_EQ(t.decimals, c.decimals) << choice.name;
        EXPECT_EQ(t.picture, c.picture) << choice.name;
        EXPECT_EQ(t.valueType(), c.kind == kMaximum ? 0u : std::uint32_t(kFfNumeric)) << choice.name;
    }
}

TEST(TotalDefinition, RefusalsNameTheControlToCorrectAndMakeNothing) {
    CalcModel m;
    const int grand = m.addTotal("GRAND", m.qty);
    // A total of a total, and a calculation over it.
    const int ofGrand = m.addTotal("OFGRAND", grand);
    // The mark is set by hand, as it is for HALFOF below. It is what tells a total of a total, and
    // a calculation over one, from a total of plain fields.
    m.model.GetFieldEntry(ofGrand)->fieldFlags |= kFfTotalDerived;
    const int overOf = m.define("HALFOF", "OFGRAND / 2");
    ASSERT_GE(overOf, 0);
    m.model.GetFieldEntry(overOf)->fieldFlags |= kFfTotalDerived;
    // Each choice breaks one rule, so the message and the control are settled. GRAND is reset at
    // the grand level and so cannot feed a total reset in group 0, and once per page is passed as
    // an accumulation, not as a reset level.
    struct Case {
        const char* what;
        TotalChoice choice;
        TotalDefinition::Focus focus;
        const char* message;
    } cases[] = {
        {"no source", choose("T1", kSum, -1), TotalDefinition::Focus::Field, "You must select a field name"},
        {"no name", choose("", kSum, m.amount), TotalDefinition::Focus::Name, "Field name required"},
        {"name used", choose("AMOUNT", kSum, m.amount), TotalDefinition::Focus::Name, "Field name already used"},
        {"grand total in a group", choose("T1", kSum, grand, kAccumulateAutomatic, "", 0),
         TotalDefinition::Focus::Field, "Reset level inconsistent with field GRAND"},
        {"once per page of a data field", choose("T1", kSum, m.amount, kLevelPage),
         TotalDefinition::Focus::Accumulation, "Invalid frequency for this total"},
        {"condition", choose("T1", kSum, m.amount, kAccumulateAutomatic, "AMOUNT >"), TotalDefinition::Focus::Condition,
         "Total condition error: Syntax error"},
        {"every composite over a total of a total", choose("T1", kSum, ofGrand, kAccumulateEveryComposite),
         TotalDefinition::Focus::Accumulation, "Invalid frequency for this total"},
        {"every composite over a calculation on one", choose("T1", kSum, overOf, kAccumulateEveryComposite),
         TotalDefinition::Focus::Accumulation, "Invalid frequency for this total"},
    };
    for (const auto& c : cases) {
        Errors e;
        TotalDefinition def(m.model, e);
        // Counted before the choice is applied, so a field added and then left behind by a refusal
        // is noticed.
        const auto before = m.model.fieldCount();
        EXPECT_FALSE(def.apply(c.choice)) << c.what;
        EXPECT_EQ(def.focus(), c.focus) << c.what;
        // Stops the test if there is no message, as the next line reads the first one.
        ASSERT_EQ(e.shown.size(), 1u) << c.what;
        EXPECT_EQ(e.shown[0], c.message) << c.what;
        EXPECT_EQ(m.model.fieldCount(), before) << c.what;
    }
}

TEST(TotalDefinition, EveryCompositeStandsOverATotalOfPlainFields) {
    CalcModel m;
    // GRAND sums a plain field, so one level of totals lies below T1. The same accumulation is
    // refused over OFGRAND, which has two.
    const int grand = m.addTotal("GRAND", m.qty);
    TotalDefinition def(m.model);
    ASSERT_TRUE(def.apply(choose("T1", kSum, grand, kAccumulateEveryComposite)));
    EXPECT_EQ(def.result()->evalLevel, kAccumulateEveryComposite);
    EXPECT_TRUE(def.result()->fieldFlags & kFfTotalDerived);
}

TEST(TotalDefinition, SqlAccumulationFollowsTheSource) {
    CalcModel m;
    const int grand = m.addTotal("GRAND", m.qty);
    // HALF has no such setting of its own. It takes the end of the report from GRAND, through its
    // expression, while the data field QTY gives every composite.
    m.model.GetFieldEntry(grand)->evalLevel = kAccumulateEndOfReport;
    const int over = m.define("HALF", "GRAND / 2");
    m.model.GetFieldEntry(over)->fieldFlags |= kFfTotalDerived;
    EXPECT_EQ(sqlAccumulationOf(m.model, *m.model.GetFieldEntry(m.qty)), kAccumulateEveryComposite);
    EXPECT_EQ(sqlAccumulationOf(m.model, *m.model.GetFieldEntry(grand)), kAccumulateEndOfReport);
    EXPECT_EQ(sqlAccumulationOf(m.model, *m.model.GetFieldEntry(over)), kAccumulateEndOfReport);
    // A total over one kept to the end of the report is kept so too,
    // whatever the list said; a new one may be once per page.
    TotalDefinition def(m.model);
    def.sql = true;
    // Every composite is asked for but not kept: the source is not known until the end of the
    // report, so the total over it cannot be known sooner.
    ASSERT_TRUE(def.apply(choose("T1", kSum, over, kAccumulateEveryComposite)));
    EXPECT_EQ(def.result()->evalLevel, kAccumulateEndOfReport);
    TotalDefinition page(m.model);
    page.sql = true;
    // The same accumulation over AMOUNT is refused outside SQL.
    ASSERT_TRUE(page.apply(choose("T2", kSum, m.amount, kLevelPage)));
    EXPECT_EQ(page.result()->evalLevel, kLevelPage);
}

TEST(TotalDefinition, AnEditReachesItsReferenceCopiesAndAskedForTheTotalsAgain) {
    CalcModel m;
    TotalDefinition made(m.model);
    ASSERT_TRUE(made.apply(choose("SUMQ", kSum, m.qty)));
    FieldEntry* total = made.result();
    FieldEntry* copy = m.model.AddFieldEntry();
    copy->name = total->name;
    // The copy is tied to the total by this flag and the index of its source, and gets its format
    // from there.
    copy->fieldFlags = kFfDuplicate;
    copy->sourceIndex = m.model.GetFieldIndex(total);
    // Set back to zero after the total is made, so that the value checked at the end comes from
    // the edit alone.
    m.model.engine.preTotalsChanged = 0;

    TotalDefinition edit(m.model);
    edit.setEdited(total);
    // Changing the sum to a count changes the width to 3, which makes it visible whether the copy
    // was brought up to date.
    TotalChoice c = choose("SUMQ", kCount, m.qty);
    c.preprocessed = true;
    ASSERT_TRUE(edit.apply(c));
    edit.finish();
    EXPECT_EQ(copy->displayWidth, 3);
    EXPECT_EQ(copy->picture, 0x3005u);
    EXPECT_EQ(m.model.engine.preTotalsChanged, 1);
}

TEST(TotalDefinition, EditingRenamesWhereverTheTotalIsNamedAndKeepsItsCondition) {
    CalcModel m;
    TotalDefinition made(m.model);
    // Here the reset level stands in the choice's own order: 0 is the first group, not the grand
    // total.
    TotalChoice choice{"SUMQ", kSum, m.qty, 0, kAccumulateAutomatic, false, "QTY > 1"};
    ASSERT_TRUE(made.apply(choice));
    FieldEntry* total = made.result();
    EXPECT_EQ(total->totalLevel, 0);
    EXPECT_FALSE(total->totalCondCode.empty());
    const int twice = m.define("TWICE", "SUMQ * 2");
    // A negative index would mean that the expression was not accepted, and the lookup below would
    // have no field to read.
    ASSERT_GE(twice, 0);

    TotalDefinition edit(m.model);
    edit.setEdited(total);
    // The same choice is used again with a new name and level, so the condition goes through the
    // edit unchanged.
    choice.name = "QSUM";
    choice.resetLevel = kLevelGrand;
    ASSERT_TRUE(edit.apply(choice));
    edit.finish();
    // The edit works on the existing entry. A new one would leave the pointers and indexes held
    // elsewhere on the old total.
    EXPECT_EQ(edit.result(), total);
    EXPECT_EQ(total->totalLevel, kLevelGrand);
    // The first eight characters are compared, which is the length of the renamed expression; what
    // may follow it does not matter here.
    EXPECT_EQ(m.model.GetFieldEntry(twice)->exprText.substr(0, 8), "QSUM * 2");
}

TEST(EditReset, EveryTotalOfTheLevelMovesOrNoneDoes) {
    CalcModel m;
    CKzDoc doc;
    const int a = m.addTotal("SUMA", m.amount);
    const int q = m.addTotal("SUMQ", m.qty);
    const int grand = m.addTotal("GT", m.qty);
    const int ofTotal = m.addTotal("OFGT", grand);
    // Puts SUMA and SUMQ in group 0 while GT and OFGT stay at the grand level, so each move below
    // concerns one pair and must leave the other alone.
    for (int t : {a, q}) m.model.GetFieldEntry(t)->totalLevel = 0;
    Errors e;
    // OFGT totals a grand total: it cannot be reset by group (GT, checked
    // first, could; it stays too).
    EXPECT_EQ(editResetLevels(doc, m.model, kLevelGrand, 1, e), ResetResult::Refused);
    ASSERT_EQ(e.shown.size(), 1u);
    EXPECT_EQ(e.shown[0], "OFGT: Reset level inconsistent with field GT");
    EXPECT_EQ(m.model.GetFieldEntry(grand)->totalLevel, kLevelGrand);
    EXPECT_EQ(m.model.GetFieldEntry(ofTotal)->totalLevel, kLevelGrand);

    EXPECT_EQ(editResetLevels(doc, m.model, 0, kLevelGrand, e), ResetResult::Moved);
    EXPECT_EQ(m.model.GetFieldEntry(a)->totalLevel, kLevelGrand);
    EXPECT_EQ(m.model.GetFieldEntry(q)->totalLevel, kLevelGrand);
    // No total is reset at level 5. That is told apart from a refusal and from a move.
    EXPECT_EQ(editResetLevels(doc, m.model, 5, 6, e), ResetResult::Nothing);
}

TEST(TotalDefinition, ListLinesMapToLevels) {
    EXPECT_EQ(resetLevelOfLine(0, true), kLevelGrand);
    EXPECT_EQ(resetLevelOfLine(1, true), kLevelPage);
    EXPECT_EQ(resetLevelOfLine(1, false), 0);
    EXPECT_EQ(resetLevelOfLine(9, true), 7);
    for (int level : {kLevelGrand, kLevelPage, 0, 7})
        EXPECT_EQ(resetLevelOfLine(resetLineOfLevel(level, true), true), level);
    // Going from line to value and back must give the same line for all eleven, or a reopened
    // dialog would select another entry than the one chosen.
    for (int line = 0; line <= 10; ++line) EXPECT_EQ(accumulationLineOf(accumulationOfLine(line)), line);
    // The SQL designer's list has no Automatic line.
    EXPECT_EQ(accumulationOfLine(0, true), kAccumulateEveryComposite);
    EXPECT_EQ(accumulationOfLine(9, true), kLevelPage);
    // One line fewer than above, since everything moves up by one without Automatic. The same flag
    // has to be passed in both directions.
    for (int line = 0; line <= 9; ++line) EXPECT_EQ(accumulationLineOf(accumulationOfLine(line, true), true), line);
}

}  // namespace
}  // namespace kz::fields::test
