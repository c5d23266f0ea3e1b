/*
 * Checks the calculation editor's decisions without opening its window: the text an insertion puts
 * into an expression, whether a calculation stays within one table, and what Verify and OK do with
 * a definition. A CalcDefinition takes its mode and prompts at construction, then the edited field
 * or function, and then run(), whose first argument is true for OK and false for Verify. The tests
 * of run() read the outcome from three places: its return value, what the prompts recorded, and
 * what the model or the condition buffer holds afterwards. A refused run leaves the object usable,
 * so several runs can follow on one definition.
 */
#include "dialogs/fields/calc_definition.h"

#include <gtest/gtest.h>

#include "calc_fixture.h"
#include "dialogs/fields/expression_insert.h"
#include "dialogs/fields/single_table_calc.h"
#include "expr/definitions/field_definition.h"
#include "expr/definitions/udf.h"
#include "expr/run/interpreter_model.h"

namespace kz::fields::test {
namespace {

// Answers the dependency question as told and records what was asked.
struct RecordingPrompts : CalcPrompts {
    // No is the default, so a test that doesn't expect the dependency question would see its run
    // refused if one were asked.
    bool answer = false;
    std::vector<std::string> errors;
    // Filled by expressionError() alone, while errors also takes plain messages; the two lists
    // share an index only until the first plain error.
    std::vector<int> positions;
    std::vector<DependencyQuestion> questions;
    int informations = 0;
    void error(std::string_view m) override { errors.emplace_back(m); }
    void information(std::string_view, std::string_view) override { ++informations; }
    void expressionError(std::string_view m, int position) override {
        errors.emplace_back(m);
        positions.push_back(position);
    }
    bool confirmDependents(const DependencyQuestion& q) override {
        questions.push_back(q);
        return answer;
    }
};

TEST(ExpressionInsert, FieldNamesAreEscapedAndQualifiedWhereTheyWouldMisread) {
    CalcModel m;
    // The name holds an operator character and a blank. Unescaped, A-B C would read as a
    // subtraction, so a backslash goes before each of the two.
    const int odd = m.addField("A-B C", 0, kFfNumeric, 4);
    struct Case {
        int field;
        const char* text;
    } cases[] = {
        {m.amount, "AMOUNT"},
        {m.name, "CUST->NAME"},
        {m.ordName, "ORD->NAME"},
        {odd, "A\\-B\\ C"},
    };
    for (const auto& c : cases) EXPECT_EQ(fieldInsertText(m.model, *m.model.GetFieldEntry(c.field)), c.text);
    // With one table open nothing needs the alias.
    m.model.FreeTableSlot(1);
    // The same field gave CUST->NAME above, because ORD has a NAME too. With slot 1 freed no
    // second NAME is left to confuse it with.
    EXPECT_EQ(fieldInsertText(m.model, *m.model.GetFieldEntry(m.name)), "NAME");
}

TEST(ExpressionInsert, FunctionsSelectTheirFirstArgumentOrStandBetweenParentheses) {
    ExpressionBox box;
    box.setText("1 + ");
    ASSERT_TRUE(box.insert(functionInsertText("ADDDAYS(date, number of days)", true),
                           ExpressionBox::Pasted::FunctionWithArguments));
    EXPECT_EQ(box.text(), "1 + ADDDAYS(date, number of days)");
    // The text before the argument is "1 + " (4 characters) and "ADDDAYS(" (8), so the selection
    // runs from 12 to 16.
    EXPECT_EQ(box.text().substr(box.selectionStart(), box.selectionEnd() - box.selectionStart()), "date");

    // The argument name is replaced by what comes next.
    ASSERT_TRUE(box.insert("DUE"));
    EXPECT_EQ(box.text(), "1 + ADDDAYS(DUE, number of days)");
    // The caret ends up behind the inserted text: 12, where the argument began, plus the 3
    // characters of DUE.
    EXPECT_EQ(box.selectionStart(), 15u);

    box.setText("");
    ASSERT_TRUE(box.insert(functionInsertText("AT(search for string, search within string)", false),
                           ExpressionBox::Pasted::FunctionWithoutArguments));
    EXPECT_EQ(box.text(), "AT()");
    EXPECT_EQ(box.selectionStart(), 3u);
    EXPECT_EQ(box.selectionEnd(), 3u);

    // Nothing goes in that would make the expression too long.
    box.setText(std::string(kMaxExpressionLength - 2, 'x'));
    // Three characters on top of the limit less two would be one too many. The insertion is
    // refused whole rather than cut, and the two characters tried afterwards fill the box exactly.
    EXPECT_FALSE(box.insert("abc"));
    EXPECT_EQ(box.text().size(), kMaxExpressionLength - 2);
    EXPECT_TRUE(box.insert("ab"));
}

TEST(SingleTableCalc, ReadsEveryBranchAndRefusesCalculationsAndSecondTables) {
    CalcModel m;
    const int net = m.define("NET", "AMOUNT * 2");
    struct Case {
        const char* text;
        bool single;
    } cases[] = {
        {"AMOUNT * 2", true},
        {"1 + 2", true},
        {"QTY + 1", true},
        {"IIF(AMOUNT > 1, AMOUNT, 0)", true},
        // The second table is read only in the else-branch.
        {"IIF(AMOUNT > 1, AMOUNT, QTY)", false},
        {"AMOUNT + QTY", false},
        {"NET + 1", false},
    };
    ASSERT_GE(net, 0);
    int n = 0;
    for (const auto& c : cases) {
        // The running number gives each case a calculation name of its own, C0 to C6, so that no
        // case redefines an earlier one.
        const int f = m.define("C" + std::to_string(n++), c.text);
        ASSERT_GE(f, 0) << c.text;
        EXPECT_EQ(isSingleTableCalc(m.model, m.model.GetFieldEntry(f)), c.single) << c.text;
    }
    EXPECT_FALSE(isSingleTableCalc(m.model, nullptr));
    // A calculation that doesn't compile answers false, as a null entry does; callers need not
    // test for either beforehand.
    EXPECT_FALSE(isSingleTableCalc(m.model, m.model.GetFieldEntry(m.addBroken("BAD"))));
}

TEST(CalcDefinition, ErrorsShowAtTheirPlaceAndKeepTheEditorOpen) {
    CalcModel m;
    RecordingPrompts p;
    CalcDefinition def(m.model, EditorMode::Calculation, p);
    std::string text = "AMOUNT + NOSUCH";
    EXPECT_FALSE(def.run(true, "NET", text));
    ASSERT_EQ(p.positions.size(), 1u);
    // Positions count from zero: "AMOUNT + " is 9 characters long, so NOSUCH starts at 9.
    EXPECT_EQ(p.positions[0], 9);
    EXPECT_EQ(p.errors[0], "Unrecognized name or operator");
    EXPECT_EQ(m.indexOf("NET"), -1);

    text = "AMOUNT * 2";
    EXPECT_FALSE(def.run(true, "", text));
    EXPECT_EQ(def.focus(), EditorFocus::Name);
    EXPECT_EQ(p.errors.back(), "Field name required");
    // AMOUNT is already a field of the table, so a new calculation can't take the name, although
    // the expression itself is valid.
    EXPECT_FALSE(def.run(true, "AMOUNT", text));
    EXPECT_EQ(def.focus(), EditorFocus::Name);

    EXPECT_TRUE(def.run(false, "", text));  // Verify needs no name
    EXPECT_EQ(p.informations, 1);
    EXPECT_EQ(m.indexOf("NET"), -1);

    EXPECT_TRUE(def.run(true, "NET", text));
    EXPECT_TRUE(def.modified());
    EXPECT_EQ(def.result(), m.model.GetFieldEntry(m.indexOf("NET")));
}

TEST(CalcDefinition, AChangeThatBreaksDependentsAsksFirst) {
    // Both answers run against a fresh model, since a Yes changes NET and would spoil the other
    // round.
    for (const bool yes : {false, true}) {
        CalcModel m;
        const int net = m.define("NET", "AMOUNT * 2");
        const int dep = m.define("DEP", "NET + 1");
        ASSERT_GE(dep, 0);
        RecordingPrompts p;
        p.answer = yes;
        CalcDefinition def(m.model, EditorMode::Calculation, p);
        def.editedField = m.model.GetFieldEntry(net);
        std::string text = "\"abc\"";  // a character value: DEP no longer compiles
        EXPECT_EQ(def.run(true, "NET", text), yes);
        ASSERT_EQ(p.questions.size(), 1u);
        EXPECT_EQ(p.questions[0].caption, "Edit Calculation");
        EXPECT_EQ(p.questions[0].heading, "The following use 'NET' and will have to be edited");
        EXPECT_EQ(p.questions[0].lines, std::vector<std::string>{"DEP() / Calculation"});
        const FieldEntry* e = m.model.GetFieldEntry(m.indexOf("NET"));
        // A character result shows as 0 here, so Yes is recognised by the numeric bit having gone
        // and No by its still being there.
        EXPECT_EQ(e->valueType(), yes ? 0u : std::uint32_t(kFfNumeric)) << yes;
        // Finding the dependents may mark fields; whichever answer is given, no mark may stay
        // behind in the model.
        for (const auto& up : m.model.fields) EXPECT_EQ(up->fieldFlags & (kFfWorkMark | kFfMarked), 0u);
        if (!yes) {
            EXPECT_FALSE(m.model.GetFieldEntry(dep)->code.empty());
        }
    }
}

// A user function whose change breaks the calculations that call it asks
// first (the question names the function and lists its users); No leaves
// the function as it was.
TEST(CalcDefinition, AChangedFunctionThatBreaksItsUsersAsksFirst) {
    for (const bool yes : {false, true}) {
        CalcModel m;
        expr::FieldDefinitionRequest req;
        req.kind = expr::DefUserFunction;
        req.name = "DOUBLE(N_X)";
        req.expression = "X*2";
        int affected = 0;
        // The request has to be prepared without error before it is applied; applying it is what
        // makes DOUBLE callable for BIG below.
        ASSERT_EQ(expr::prepareFieldDefinition(m.model, req, affected), 0);
        expr::applyFieldDefinition(m.model, req);
        ASSERT_GE(m.define("BIG", "DOUBLE(AMOUNT) + 1"), 0);
        RecordingPrompts p;
        p.answer = yes;
        CalcDefinition def(m.model, EditorMode::UserFunction, p);
        expr::UdfList& udfs = expr::modelUdfs(m.model);
        def.editedFunction = udfs.findById(udfs.findByName("DOUBLE")->id);
        ASSERT_NE(def.editedFunction, nullptr);
        std::string text = "\"x\"";  // a character result: BIG no longer compiles
        EXPECT_EQ(def.run(true, "DOUBLE(N_X)", text), yes);
        ASSERT_EQ(p.questions.size(), 1u);
        EXPECT_EQ(p.questions[0].caption, "User Function");
        EXPECT_EQ(p.questions[0].heading, "The following use 'DOUBLE' and will have to be edited");
        EXPECT_EQ(p.questions[0].lines, std::vector<std::string>{"BIG() / Calculation"});
        // The stored body can end in blanks, so these are dropped before it is compared with the
        // typed text.
        std::string body = expr::modelUdfs(m.model).findByName("DOUBLE")->body;
        while (!body.empty() && body.back() == ' ') body.pop_back();
        EXPECT_EQ(body, yes ? "\"x\"" : "X*2");
        for (const auto& up : m.model.fields) EXPECT_EQ(up->fieldFlags & (kFfWorkMark | kFfMarked), 0u);
    }
}

TEST(CalcDefinition, ConditionsAreHandedBackAndAnEmptyOneClears) {
    CalcModel m;
    RecordingPrompts p;
    CalcDefinition def(m.model, EditorMode::TotalCondition, p);
    std::string text = "AMOUNT > 10";
    EXPECT_TRUE(def.run(true, "", text));
    EXPECT_EQ(def.conditionBuffer, "AMOUNT > 10");
    // Accepting a condition hands its text back in conditionBuffer and doesn't count as a change
    // to the model.
    EXPECT_FALSE(def.modified());

    std::string empty = "  ";
    EXPECT_FALSE(def.run(false, "", empty));  // Verify does nothing
    EXPECT_TRUE(p.errors.empty());
    EXPECT_TRUE(def.run(true, "", empty));
    EXPECT_EQ(def.conditionBuffer, "");

    CalcDefinition calc(m.model, EditorMode::Calculation, p);
    // The same blank text that clears a condition is an error for a calculation, which can't exist
    // without an expression.
    EXPECT_FALSE(calc.run(true, "X", empty));
    EXPECT_EQ(p.errors.back(), "Expression required");
}

}  // namespace
}  // namespace kz::fields::test
