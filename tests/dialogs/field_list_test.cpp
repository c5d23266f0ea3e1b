/*
 * Checks how a FieldList turns the model's fields into lines, and how it folds tables, finds a
 * line by letter and keeps the current field in view. A list is built from the model, display
 * options and an optional filter; setArrangement picks the grouping and fill then builds the lines
 * around a current field, or around none for -1. The folded state belongs to the model and not to
 * the list, so one list's folding shows in another arrangement or another list on the same model.
 * Many expected line numbers rest on the order in which the fixture adds its fields.
 */
#include "dialogs/fields/field_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "calc_fixture.h"
#include "dialogs/fields/definition_list.h"
#include "dialogs/fields/expression_insert.h"
#include "dialogs/fields/field_kinds.h"
#include "dialogs/fields/total_definition.h"

namespace kz::fields::test {
namespace {

// Reduces the lines to their texts, headings included, so a whole list can be compared at once.
std::vector<std::string> texts(const FieldList& list) {
    std::vector<std::string> out;
    for (const auto& l : list.lines()) out.push_back(l.text);
    return out;
}

// Adds one entry of each kind the lists treat differently to CalcModel's data fields. The indexes
// start at -1, which is no field, until SetUp fills them in.
class FieldListTest : public ::testing::Test {
protected:
    void SetUp() override {
        net = m.define("NET", "AMOUNT * 2");
        // A fatal failure here makes the test framework skip the test body, so no test runs with
        // an invalid index for NET.
        ASSERT_GE(net, 0);
        broken = m.addBroken("BAD");
        // The condition is left incomplete so that it does not compile, which is why the total is
        // expected as "? SUMQ".
        total = m.addTotal("SUMQ", m.qty, "QTY >");
        param = m.define("ASKED", "1");
        m.model.GetFieldEntry(param)->optionFlags |= 0x10;
        dict = m.define("DICTC", "2");
        m.model.GetFieldEntry(dict)->optionFlags |= 0x1;
        // A second entry for AMOUNT, which the lists must not show as a second line.
        m.model.DuplicateFieldEntry(*m.model.GetFieldEntry(m.amount));
    }
    CalcModel m;
    int net = -1, broken = -1, total = -1, param = -1, dict = -1;
};

TEST_F(FieldListTest, ArrangementsListEachFieldOnceWithMarkersAndSuffixes) {
    struct Case {
        Arrangement arrangement;
        bool sortNames;
        std::vector<std::string> lines;
    } cases[] = {
        {Arrangement::ByTable,
         false,
         {"CUST...", "  NAME", "  AMOUNT", "  NET", "? BAD", "  ASKED", "  DICTC", "ORD...", "  NAME", "  QTY",
          "? SUMQ"}},
        {Arrangement::ByTable,
         true,
         {"CUST...", "  AMOUNT", "  ASKED", "  DICTC", "  NAME", "  NET", "? BAD", "ORD...", "  NAME", "  QTY",
          "? SUMQ"}},
        {Arrangement::AtoZ,
         false,
         {"  AMOUNT (CUST)", "  ASKED (CUST)", "  DICTC (CUST)", "  NAME (CUST)", "  NAME (ORD)", "  NET (CUST)",
          "  QTY (ORD)", "? BAD (CUST)", "? SUMQ (ORD)"}},
        {Arrangement::ByType,
         false,
         {"Fields...", "  NAME (CUST)", "  AMOUNT (CUST)", "  NAME (ORD)", "  QTY (ORD)", "Calculations...",
          "  NET (CUST)", "? BAD (CUST)", "  DICTC (CUST)", "Totals...", "? SUMQ (ORD)", "Parameters...",
          "  ASKED (CUST)"}},
    };
    for (const auto& c : cases) {
        FieldList list(m.model, {LineText::Name, c.sortNames});
        list.setArrangement(c.arrangement);
        // The count covers field lines only. By table there are 11 lines, 2 of them headings; by
        // type there are 13 with 4 headings; both give 9. Sorted names put the lines with a
        // question mark after the others, so BAD follows NET.
        EXPECT_EQ(list.fill(-1), 9) << int(c.arrangement);
        EXPECT_EQ(texts(list), c.lines) << int(c.arrangement) << " sorted " << c.sortNames;
        // A line without a field must be exactly a line whose text reads as a heading, so the two
        // ways of telling them apart agree.
        for (std::size_t i = 0; i < list.lines().size(); ++i)
            EXPECT_EQ(list.fieldAt(int(i)) == nullptr, !isFieldLineText(list.lines()[i].text)) << i;
    }
}

// Each list of the Calculations dialogs offers the fields of its kind: a
// table of the lists against every kind of entry (data, memo, calculation,
// one that did not compile, totals with and without a condition, a
// parameter, a dictionary calculation, a missing field, a second placing).
TEST_F(FieldListTest, EachListOffersTheFieldsOfItsKind) {
    m.addField("NOTES", 0, kFfMemo, 10);
    m.addTotal("PLAIN", m.qty);
    // Flag 0x100 marks GONE as missing from its table, so it appears in none of the expected
    // lists.
    m.model.GetFieldEntry(m.addField("GONE", 0, kFfNumeric, 5))->useFlags |= 0x100;
    // Runs the filter through a real list, so the duplicate AMOUNT is dropped as it would be in
    // use. No current field is passed, because the list would show that one even against the
    // filter.
    const auto listed = [this](const FieldFilter& filter) {
        FieldList list(m.model, {}, filter);
        list.setArrangement(Arrangement::AtoZ);
        list.fill(-1);
        std::vector<std::string> names;
        for (const auto& l : list.lines())
            if (l.field >= 0) names.push_back(m.model.GetFieldEntry(l.field)->name);
        // The list puts the lines with a question mark last, so the bare names need sorting again
        // to match the plain order of the cases.
        std::sort(names.begin(), names.end());
        return names;
    };
    using Names = std::vector<std::string>;
    struct Case {
        const char* list;
        FieldFilter filter;
        Names names;
    };
    // NAME appears twice where character fields are allowed, once for CUST and once for ORD. Count
    // refuses only the memo NOTES of the present fields, while Sum refuses the two NAME fields
    // too. Calc Expression takes SUMQ, which has a condition, but not PLAIN, which has none.
    const Case cases[] = {
        {"expression editor, Insert Field palette", [](const FieldEntry& e) { return !isMissingField(e); },
         {"AMOUNT", "ASKED", "BAD", "DICTC", "NAME", "NAME", "NET", "NOTES", "PLAIN", "QTY", "SUMQ"}},
        {"Calc Expression", isCalcInsertChoice, {"ASKED", "BAD", "DICTC", "NET", "SUMQ"}},
        {"Calculated Fields", definitionListFilter(DefinitionKind::Calculations), {"BAD", "NET"}},
        {"Total Fields", definitionListFilter(DefinitionKind::Totals), {"PLAIN", "SUMQ"}},
        {"Total's Field list, Count", [](const FieldEntry& e) { return isTotalSource(e, kCount, nullptr); },
         {"AMOUNT", "ASKED", "BAD", "DICTC", "NAME", "NAME", "NET", "PLAIN", "QTY", "SUMQ"}},
        {"Total's Field list, Sum", [](const FieldEntry& e) { return isTotalSource(e, kSum, nullptr); },
         {"AMOUNT", "ASKED", "BAD", "DICTC", "NET", "PLAIN", "QTY", "SUMQ"}},
        {"parameter validation", [](const FieldEntry& e) { return isParameter(e); }, {"ASKED"}},
    };
    for (const Case& c : cases) EXPECT_EQ(listed(c.filter), c.names) << c.list;
}

TEST_F(FieldListTest, LineTextFollowsTheFieldListsPreference) {
    m.model.GetFieldEntry(m.amount)->description = "Order value";
    const FieldEntry& amount = *m.model.GetFieldEntry(m.amount);
    const FieldEntry& name = *m.model.GetFieldEntry(m.name);
    EXPECT_EQ(formatFieldLine(' ', amount, LineText::Name, "CUST"), "  AMOUNT (CUST)");
    EXPECT_EQ(formatFieldLine(' ', amount, LineText::Description, {}), "  Order value");
    EXPECT_EQ(formatFieldLine('?', amount, LineText::NameAndDescription, {}), "? AMOUNT: Order value");
    // NAME has no description, so its name stands in and the line is not left blank.
    EXPECT_EQ(formatFieldLine(' ', name, LineText::Description, {}), "  NAME");
}

TEST_F(FieldListTest, FoldingATableHidesItsFieldsEverywhereUntilItIsCurrent) {
    FieldList list(m.model, {});
    list.fill(-1);
    const int ordHeading = 7;
    ASSERT_EQ(list.lines()[ordHeading].text, "ORD...");
    // Selecting a heading toggles its table, and true reports that the lines changed.
    EXPECT_TRUE(list.selectionChanged(ordHeading));
    EXPECT_EQ(list.lines().size(), 8u);  // the heading stays, its fields go

    list.setArrangement(Arrangement::AtoZ);
    list.fill(-1);
    for (const auto& l : list.lines()) EXPECT_EQ(l.text.find("(ORD)"), std::string::npos) << l.text;

    // The current field unfolds its table.
    list.fill(m.qty);
    EXPECT_EQ(list.selectedField(), m.model.GetFieldEntry(m.qty));
    EXPECT_FALSE(isTableFolded(m.model, 1));

    // Unfolding inserts in field-list order (not sorted) and marks only
    // calculations without code.
    FieldList sorted(m.model, {LineText::Name, true});
    sorted.setArrangement(Arrangement::ByTable);
    sorted.fill(-1);
    // The first call folds ORD and the second unfolds it. That puts its lines back without a new
    // fill, so SUMQ returns without the question mark that fill gives it.
    ASSERT_TRUE(sorted.selectionChanged(ordHeading));
    ASSERT_TRUE(sorted.selectionChanged(ordHeading));
    const auto lines = texts(sorted);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + ordHeading, lines.end()),
              (std::vector<std::string>{"ORD...", "  NAME", "  QTY", "  SUMQ"}));
    // After unfolding, the selection moves from the heading to the table's first field.
    EXPECT_EQ(sorted.selectedLine(), ordHeading + 1);
}

TEST_F(FieldListTest, TheOnlyTableCannotBeFoldedButAFoldedOneUnfolds) {
    CalcModel one;
    one.model.FreeTableSlot(1);
    // Keeps only CUST's NAME and AMOUNT, so the unfolded list is a heading and two fields.
    one.model.fields.resize(2);
    FieldList list(one.model, {});
    list.fill(-1);
    ASSERT_EQ(list.lines()[0].text, "CUST...");
    EXPECT_FALSE(list.selectionChanged(0));
    // Selecting the heading cannot fold the only table, so the folded state is set on the model
    // directly and the list is filled again to pick it up.
    setTableFolded(one.model, 0, true);
    list.fill(-1);
    EXPECT_EQ(list.lines().size(), 1u);
    EXPECT_TRUE(list.selectionChanged(0));
    EXPECT_EQ(list.lines().size(), 3u);
    // A move by the keyboard onto a heading only selects it.
    list.noteKeyboardMove();
    EXPECT_FALSE(list.selectionChanged(0));
}

TEST_F(FieldListTest, TypeAheadSkipsHeadingsAndUncompiledLines) {
    FieldList list(m.model, {});
    list.fill(-1);
    list.select(0);
    EXPECT_EQ(list.typeAhead('n'), 1);  // CUST's NAME
    list.select(1);
    EXPECT_EQ(list.typeAhead('N'), 3);  // NET
    list.select(3);
    EXPECT_EQ(list.typeAhead('n'), 8);   // ORD's NAME
    EXPECT_EQ(list.typeAhead('b'), -1);  // "? BAD"
    EXPECT_EQ(list.typeAhead('s'), -1);  // "? SUMQ"
    EXPECT_EQ(list.typeAhead('o'), -1);  // "ORD..." is a heading
    list.select(9);
    EXPECT_EQ(list.typeAhead('q'), -1);  // only the selection itself
}

TEST_F(FieldListTest, TheCurrentFieldShowsThoughTheFilterRejectsIt) {
    FieldList list(m.model, {}, [](const FieldEntry& e) { return isTotal(e); });
    list.setArrangement(Arrangement::AtoZ);
    // The filter passes only SUMQ, and NET is added as the current field, which makes 2.
    EXPECT_EQ(list.fill(net), 2);
    EXPECT_EQ(list.selectedField(), m.model.GetFieldEntry(net));
    // Never a report dictionary calculation.
    EXPECT_EQ(list.fill(dict), 1);
    // DICTC is not added, so only SUMQ is listed and nothing is selected.
    EXPECT_TRUE(list.noFieldSelected());
}

TEST_F(FieldListTest, ATableWithoutAliasHasTheNoMasterHeadingThatNeverFolds) {
    // ORD is still there, so the refusal to fold below comes from the missing alias and not from
    // the rule about the only table.
    m.model.Slot(0)->alias.clear();
    FieldList list(m.model, {});
    list.fill(-1);
    EXPECT_EQ(list.lines()[0].text, "(No Master Table)");
    EXPECT_FALSE(list.selectionChanged(0));
}

}  // namespace
}  // namespace kz::fields::test
