/*
 * Checks the lists of calculations and totals, the texts shown for them, deleting one definition,
 * and purging the unused ones. The tests build a small two-table model with CalcModel, call the
 * functions under test directly and pass a scripted prompt object where a confirmation may be
 * asked. What survives is then read back from the model as a list of names. The purge tests also
 * need a document, because use is worked out from its layout and groups: markUsedFields has to run
 * after either changes and before unusedKinds or purgeUnused is called.
 */
#include "dialogs/fields/definition_list.h"

#include <gtest/gtest.h>

#include "calc_fixture.h"
#include "dialogs/fields/dependency_question.h"
#include "document/kz_doc.h"
#include "dialogs/fields/purge.h"
#include "model/table_slot.h"

namespace kz::fields::test {
namespace {

// Gives one fixed reply to a confirmation and keeps a copy of the question, so a test can check
// both the wording and how often it was asked. The reply is no unless the test sets answer.
struct Answering : CalcPrompts {
    bool answer = false;
    std::vector<DependencyQuestion> asked;
    bool confirmDependents(const DependencyQuestion& q) override {
        asked.push_back(q);
        return answer;
    }
};

// Names come out in the order of model.fields, which for these tests is the order of definition,
// so expected vectors must follow it. Data fields and duplicate entries are left out.
std::vector<std::string> definedNames(const CKzComposite& model) {
    std::vector<std::string> out;
    for (const auto& up : model.fields)
        if (up->isUserDefined() && !up->isDuplicate()) out.push_back(up->name);
    return out;
}

TEST(DefinitionList, EachListHoldsOnlyItsOwnDefinitions) {
    CalcModel m;
    m.define("NET", "AMOUNT * 2");
    m.addBroken("BAD");
    m.addTotal("SUMQ", m.qty);
    // Flag 0x10 makes ASKED a parameter and 0x1 makes DICTC a dictionary calculation, so neither
    // belongs in the lists expected below.
    m.model.GetFieldEntry(m.define("ASKED", "1"))->optionFlags |= 0x10;
    m.model.GetFieldEntry(m.define("DICTC", "2"))->optionFlags |= 0x1;
    // A table gets a heading only if it has a line to show: the calculations all sit under CUST
    // and the total under ORD. The question mark stands before a definition that did not compile.
    struct Case {
        DefinitionKind kind;
        std::vector<std::string> lines;
    } cases[] = {
        {DefinitionKind::Calculations, {"CUST...", "  NET", "? BAD"}},
        {DefinitionKind::Totals, {"ORD...", "  SUMQ"}},
    };
    for (const auto& c : cases) {
        FieldList list(m.model, {}, definitionListFilter(c.kind));
        // -1 means no current field, so the list starts without a selection, which the button
        // checks below rely on.
        list.fill(-1);
        std::vector<std::string> lines;
        for (const auto& l : list.lines()) lines.push_back(l.text);
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(hasDefinitionsOfKind(m.model, c.kind));
        // Nothing selected: only Edit Reset (totals) can act.
        const ListButtons b = definitionListButtons(c.kind, list, m.model, true);
        EXPECT_FALSE(b.edit || b.remove || b.copy || b.comment || b.addToDictionary);
        EXPECT_EQ(b.editReset, c.kind == DefinitionKind::Totals);
        list.select(1);
        EXPECT_TRUE(definitionListButtons(c.kind, list, m.model, true).edit);
    }
    CalcModel empty;
    EXPECT_FALSE(hasDefinitionsOfKind(empty.model, DefinitionKind::Calculations));
}

TEST(DefinitionList, DefinitionTextsDescribeTotalsAndSpaceCommas) {
    CalcModel m;
    const int calc = m.define("PART", "SUBSTR(CUST->NAME,1,3)");
    // The two trailing blanks of the condition must not reach the text expected below.
    const int total = m.addTotal("SUMQ", m.qty, "QTY > 1  ");
    EXPECT_EQ(definitionText(m.model, m.model.GetFieldEntry(calc)), "SUBSTR(CUST->NAME, 1, 3)");
    EXPECT_EQ(definitionText(m.model, m.model.GetFieldEntry(total)),
              "Sum(ORD->QTY, Grand, Automatic, Running, Conditional) Condition: QTY > 1");
    EXPECT_EQ(definitionText(m.model, nullptr), "");
    // A comma that already has its space gets no second one, while the comma at the very end still
    // gets one.
    EXPECT_EQ(spaceAfterCommas("A,B, C,"), "A, B, C, ");
}

TEST(DefinitionList, DeletingAskedOnlyWhenSomethingDependsAndThenTakesBoth) {
    // The yes run removes definitions, so each answer starts from a fresh model.
    for (const bool yes : {false, true}) {
        CalcModel m;
        const int total = m.addTotal("SUMQ", m.qty);
        m.define("TWICE", "SUMQ * 2");
        m.define("LONE", "AMOUNT + 1");
        Answering p;
        p.answer = yes;
        // No definition reads LONE, so it goes without a question even when the answer would be
        // no. It was defined last, so removing it leaves the index in total valid.
        EXPECT_EQ(deleteCalcOrTotal(m.model, *m.model.GetFieldEntry(m.indexOf("LONE")), p), DeleteResult::Deleted);
        EXPECT_TRUE(p.asked.empty());

        const DeleteResult r = deleteCalcOrTotal(m.model, *m.model.GetFieldEntry(total), p);
        ASSERT_EQ(p.asked.size(), 1u);
        EXPECT_EQ(p.asked[0].caption, "Delete Total");
        EXPECT_EQ(p.asked[0].heading, "WARNING: The following will be removed when 'SUMQ' is deleted.");
        EXPECT_EQ(p.asked[0].lines, std::vector<std::string>{"TWICE() / Calculation"});
        EXPECT_EQ(r, yes ? DeleteResult::Deleted : DeleteResult::Refused);
        EXPECT_EQ(definedNames(m.model),
                  yes ? std::vector<std::string>{} : (std::vector<std::string>{"SUMQ", "TWICE"}));
        // The marks live in the entries' own flags and would outlast the call, so they must be
        // cleared after a refusal as well as after a delete.
        for (const auto& up : m.model.fields) EXPECT_EQ(up->fieldFlags & (kFfWorkMark | kFfMarked), 0u);
    }
}

// A definition that a related table is linked through cannot go, nor can
// what it is built on: the message names it, nothing is asked or deleted.
TEST(DefinitionList, ALinkingFieldAmongTheDependentsBlocksTheDelete) {
    CalcModel m;
    const int total = m.addTotal("SUMQ", m.qty);
    const int key = m.define("KEY", "SUMQ * 2");
    m.model.GetFieldEntry(key)->fieldFlags |= kFfLinkField;
    m.model.Slot(1)->linkField = key;
    struct Shown : Answering {
        std::vector<std::string> errors;
        void error(std::string_view text) override { errors.emplace_back(text); }
    } p;
    // With yes as the answer, a delete that does not happen cannot be put down to a refusal.
    p.answer = true;
    // KEY is blocked directly, SUMQ because KEY reads it. Neither pass deletes anything, so both
    // indexes stay valid.
    for (const int doomed : {key, total}) {
        p.errors.clear();
        EXPECT_EQ(deleteCalcOrTotal(m.model, *m.model.GetFieldEntry(doomed), p), DeleteResult::Blocked);
        ASSERT_EQ(p.errors.size(), 1u);
        EXPECT_EQ(p.errors[0], "Cannot delete linking field 'KEY'");
    }
    EXPECT_TRUE(p.asked.empty());
    EXPECT_EQ(definedNames(m.model), (std::vector<std::string>{"SUMQ", "KEY"}));
    for (const auto& up : m.model.fields) EXPECT_EQ(up->fieldFlags & (kFfWorkMark | kFfMarked), 0u);
}

// The result tells whether the comment changed apart from letter case, but the new spelling is
// stored even when the result is false. Blanks set over an empty comment are no change, and 150
// characters are cut to 100.
TEST(DefinitionList, CommentChangesOnlyCountWhenMoreThanLetterCase) {
    CalcModel m;
    FieldEntry& e = *m.model.GetFieldEntry(m.amount);
    EXPECT_TRUE(setFieldComment(e, "Order value"));
    EXPECT_FALSE(setFieldComment(e, "ORDER VALUE"));
    EXPECT_EQ(e.description.str(), "ORDER VALUE");
    EXPECT_TRUE(setFieldComment(e, ""));
    EXPECT_TRUE(e.description.str().empty());
    EXPECT_FALSE(setFieldComment(e, "  "));
    setFieldComment(e, std::string(150, 'x'));
    EXPECT_EQ(e.description.str().size(), 100u);
}

// Sets up used and unused definitions side by side. SHOWN and SUMS are used because they are on
// the layout, READ because SHOWN reads it, and GRP because a group breaks on it. SPARE, SPARE2,
// SUMQ and ASKED are unused.
class PurgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m.define("READ", "QTY * 3");
        placed = m.define("SHOWN", "READ + AMOUNT");
        m.define("SPARE", "AMOUNT + 1");
        m.define("SPARE2", "SPARE * 2");
        m.addTotal("SUMQ", m.qty);
        const int sums = m.addTotal("SUMS", placed);
        m.model.GetFieldEntry(m.define("ASKED", "1"))->optionFlags |= 0x10;
        grouped = m.define("GRP", "AMOUNT > 5");
        // Placed on the layout (the layout keeps its entries, which stay
        // put while others are deleted).
        doc.entryLayouts.push_back({m.model.GetFieldEntry(placed), {}});
        doc.entryLayouts.push_back({m.model.GetFieldEntry(sums), {}});
        doc.groups[0].field = grouped;
        // Has to come last, since it works from the layout entries and the group field set above.
        markUsedFields(doc, m.model);
    }
    CalcModel m;
    CKzDoc doc;
    int placed = -1, grouped = -1;
};

TEST_F(PurgeTest, ATotalWhoseObjectWasDeletedIsUnused) {
    // Deleting the object keeps the entry's stored layout, marked as no
    // longer placed.
    doc.entryLayouts[1].second.field.flags |= 0x8000u;
    // The marks from SetUp still count SUMS as placed, so they are worked out again. Both totals
    // are then unused and go in one purge.
    markUsedFields(doc, m.model);
    Answering p;
    p.answer = true;
    ASSERT_EQ(purgeUnused(m.model, kPurgeTotals, p), PurgeResult::Purged);
    EXPECT_EQ(definedNames(m.model), (std::vector<std::string>{"READ", "SHOWN", "SPARE", "SPARE2", "ASKED", "GRP"}));
}

TEST_F(PurgeTest, RemovesExactlyTheUnusedDefinitionsOfTheCheckedKinds) {
    // One bit is set per kind with something unused: SPARE and SPARE2, SUMQ, and ASKED.
    EXPECT_EQ(unusedKinds(m.model), kPurgeCalculations | kPurgeTotals | kPurgeParameters);
    Answering p;
    p.answer = true;
    ASSERT_EQ(purgeUnused(m.model, kPurgeCalculations, p), PurgeResult::Purged);
    ASSERT_EQ(p.asked.size(), 1u);
    EXPECT_EQ(p.asked[0].caption, "Purge Calculations");
    EXPECT_EQ(p.asked[0].heading, "WARNING: The following will be removed when unused calculations are deleted.");
    // SPARE is listed although SPARE2 reads it, because being read by an unused definition does
    // not count as use.
    EXPECT_EQ(p.asked[0].lines, (std::vector<std::string>{"SPARE() / Calculation", "SPARE2() / Calculation"}));
    EXPECT_EQ(definedNames(m.model), (std::vector<std::string>{"READ", "SHOWN", "SUMQ", "SUMS", "ASKED", "GRP"}));

    // What the placed calculation reads and the grouping field stay; the
    // unused total and parameter go on their own boxes.
    doc.groups[0].field = m.indexOf("GRP");  // the document's renumbering, which this test has not
    // SPARE and SPARE2 stood before GRP, so its index moved when they went. The group field must
    // be right before use is marked again, or GRP would not be found through it.
    markUsedFields(doc, m.model);
    EXPECT_EQ(unusedKinds(m.model), kPurgeTotals | kPurgeParameters);
    ASSERT_EQ(purgeUnused(m.model, kPurgeTotals | kPurgeParameters, p), PurgeResult::Purged);
    EXPECT_EQ(definedNames(m.model), (std::vector<std::string>{"READ", "SHOWN", "SUMS", "GRP"}));
}

TEST_F(PurgeTest, RefusingLeavesEveryDefinitionAndNoMark) {
    const auto before = definedNames(m.model);
    Answering p;
    EXPECT_EQ(purgeUnused(m.model, kPurgeCalculations | kPurgeTotals, p), PurgeResult::Refused);
    EXPECT_EQ(definedNames(m.model), before);
    for (const auto& up : m.model.fields) EXPECT_EQ(up->fieldFlags & (kFfWorkMark | kFfMarked), 0u);
    // With no kind chosen the result is Nothing, which callers can tell apart from a refusal.
    EXPECT_EQ(purgeUnused(m.model, 0, p), PurgeResult::Nothing);
}

}  // namespace
}  // namespace kz::fields::test
