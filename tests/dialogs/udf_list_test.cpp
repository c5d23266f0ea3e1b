// The User Functions list and its insert dialog: lines, the system
// library's read-only functions, delete with its confirmation, and the
// editor on a function through the real dialogs, written to a user
// library on disk.
#include "dialogs/fields/udf_list.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "calc_fixture.h"
#include "dialogs/fields/calc_editor_dialog.h"
#include "dialogs/fields/udf_list_dialog.h"
#include "dialogs_test_support.h"
#include "document/kz_doc.h"
#include "expr/definitions/field_definition.h"
#include "expr/definitions/function_library_file.h"
#include "expr/definitions/udf.h"
#include "expr/run/interpreter_model.h"
#include "platform/ui/text.h"

namespace kz::fields::test {
namespace {

// Plays the user at the prompts. Each dependents question is counted in asked and its lines are
// kept for the test to compare; confirm is the reply, a refusal until a test sets it to true.
struct Answers : CalcPrompts {
    bool confirm = false;
    int asked = 0;
    std::vector<std::string> errors;
    bool confirmDependents(const DependencyQuestion& q) override {
        ++asked;
        lines = q.lines;
        return confirm;
    }
    void error(std::string_view m) override { errors.emplace_back(m); }
    std::vector<std::string> lines;
};

// Defines a function through the definition path: 0 or the code.
int defineUdf(CKzComposite& model, const std::string& declaration, const std::string& body) {
    expr::FieldDefinitionRequest req;
    req.kind = expr::DefUserFunction;
    req.name = declaration;
    req.expression = body;
    int affected = 0;
    // Preparing comes first and may refuse. A nonzero code goes straight back to the caller and
    // applyFieldDefinition is not reached, so a refused request is not applied to the model.
    if (const int rc = expr::prepareFieldDefinition(model, req, affected)) return rc;
    expr::applyFieldDefinition(model, req);
    return 0;
}

class UdfListTest : public ::testing::Test {
protected:
    // Each test of this fixture starts with DOUBLE defined, which makes it entry 0 and the first
    // line of the list.
    void SetUp() override {
        useSourceTemplates();
        ASSERT_EQ(defineUdf(m.model, "DOUBLE(N_X)", "X*2"), 0);
    }
    expr::UdfList& udfs() { return expr::modelUdfs(m.model); }
    CalcModel m;
};

TEST_F(UdfListTest, LinesMarkFunctionsWithoutCodeAndNameThemBack) {
    // The entry is added to the list directly, past defineUdf, because its body "A+" is an
    // incomplete expression. Without code its line gets the "? " mark, and udfOfLine has to see
    // past that mark to find the entry again.
    expr::UdfEntry& broken = udfs().add();
    broken.name = "BROKEN";
    broken.declaration = "BROKEN(A,B)";
    broken.body = "A+";
    const auto lines = udfLines(udfs());
    EXPECT_EQ(lines, (std::vector<std::string>{"DOUBLE", "? BROKEN"}));
    EXPECT_EQ(udfOfLine(udfs(), "? BROKEN"), &broken);
    EXPECT_EQ(udfOfLine(udfs(), "DOUBLE"), &udfs().at(0));
    EXPECT_EQ(udfOfLine(udfs(), "NONE"), nullptr);
    // The beginning of a line is enough to find it: "? BRO" gives index 1. Text that begins no
    // line falls back to 0, and an empty list gives -1, so a caller must expect -1 before using
    // the result as a row.
    EXPECT_EQ(udfLineFor(lines, "? BRO"), 1);
    EXPECT_EQ(udfLineFor(lines, "ZZZ"), 0);
    EXPECT_EQ(udfLineFor({}, "DOUBLE"), -1);
    // The text is laid out anew rather than copied: the declaration's "A,B" is shown as "A, B".
    EXPECT_EQ(udfDefinitionText(&broken), "BROKEN(A, B) = A+");
    EXPECT_TRUE(udfEditable(&broken));
    broken.libraryFlag = 1;  // from the system library
    EXPECT_FALSE(udfEditable(&broken));
    EXPECT_FALSE(udfEditable(nullptr));
}

TEST_F(UdfListTest, DeleteAsksOnlyWhenSomethingUsesTheFunction) {
    Answers answers;
    // Nothing uses it: no question.
    ASSERT_EQ(defineUdf(m.model, "TENTH(N_X)", "X/10"), 0);
    EXPECT_EQ(deleteUdf(m.model, *udfOfLine(udfs(), "TENTH"), answers), UdfDeleteResult::Deleted);
    EXPECT_EQ(answers.asked, 0);
    EXPECT_EQ(udfOfLine(udfs(), "TENTH"), nullptr);

    // A calculation uses it: refused keeps both, confirmed removes both.
    ASSERT_GE(m.define("BIG", "DOUBLE(AMOUNT)"), 0);
    // The count was still 0 after TENTH, so 1 below means that this delete put exactly one
    // question, and its lines name the calculation BIG.
    EXPECT_EQ(deleteUdf(m.model, *udfOfLine(udfs(), "DOUBLE"), answers), UdfDeleteResult::Refused);
    EXPECT_EQ(answers.asked, 1);
    EXPECT_EQ(answers.lines, std::vector<std::string>{"BIG() / Calculation"});
    EXPECT_NE(udfOfLine(udfs(), "DOUBLE"), nullptr);
    EXPECT_GE(m.indexOf("BIG"), 0);
    answers.confirm = true;
    EXPECT_EQ(deleteUdf(m.model, *udfOfLine(udfs(), "DOUBLE"), answers), UdfDeleteResult::Deleted);
    EXPECT_EQ(udfOfLine(udfs(), "DOUBLE"), nullptr);
    EXPECT_EQ(m.indexOf("BIG"), -1);
}

TEST_F(UdfListTest, NewAndEditedFunctionsAreWrittenToTheUserLibrary) {
    kz::test::TempDir folder;
    CKzDoc doc;
    // The folder is set before the dialog is built, so the functions made here are written below
    // the temporary folder.
    doc.Functions().setFolder(folder.path(), Edition::Xbase);
    EditorSettings settings;
    UdfListDialog list(nullptr, doc, m.model, settings);
    ASSERT_NE(list.dialog(), nullptr);
    // New: the declaration and body typed in the editor.
    whenModal("DEdFldUDF", [&](QDialog* d) {
        // Each handler is registered from inside the one before it, while that dialog still holds
        // control, so it is in place when the next dialog opens. The order is list, editor, list,
        // editor, list.
        whenModal("DCalcUDF", [&](QDialog* e) {
            EXPECT_EQ(e->windowTitle(), "New User Function");
            QTest::keyClicks(qobject_cast<QLineEdit*>(ui::dialogItem(e, 208)), "TRIPLE(N_N)");
            QTest::keyClicks(qobject_cast<QPlainTextEdit*>(ui::dialogItem(e, 202)), "N*3");
            click(e, 1);
            // Edit: the editor shows the declaration and the body.
            whenModal("DEdFldUDF", [&](QDialog* d2) {
                auto* lines = qobject_cast<QListWidget*>(ui::dialogItem(d2, 401));
                // The two lines are DOUBLE from SetUp and the new TRIPLE, which the list selects
                // when it comes back.
                ASSERT_EQ(lines->count(), 2);
                EXPECT_EQ(lines->currentItem()->text(), "TRIPLE");
                EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(d2, 204))->text(), "TRIPLE(N_N) = N*3");
                whenModal("DCalcUDF", [&](QDialog* e2) {
                    EXPECT_EQ(e2->windowTitle(), "Edit User Function");
                    EXPECT_EQ(qobject_cast<QLineEdit*>(ui::dialogItem(e2, 208))->text(), "TRIPLE(N_N)");
                    auto* body = qobject_cast<QPlainTextEdit*>(ui::dialogItem(e2, 202));
                    EXPECT_EQ(body->toPlainText(), "N*3");
                    body->setPlainText("N*3+1");
                    click(e2, 1);
                    // Once the edit is accepted the list opens a last time and has to be closed
                    // here, or exec below would not return.
                    whenModal("DEdFldUDF", [](QDialog* d3) { click(d3, 2); });
                });
                click(d2, 201);
            });
        });
        click(d, 202);
    });
    list.exec();
    EXPECT_TRUE(doc.modified);
    // What the library holds is what the list shows.
    CKzDoc reader;
    // A second document and an empty model read the library back from disk, so the result cannot
    // come from what the first model still holds in memory.
    CKzComposite fresh;
    reader.Functions().setFolder(folder.path(), Edition::Xbase);
    std::string message;
    ASSERT_EQ(reader.Functions().refresh(fresh, &message), expr::UdfLibOk) << message;
    const expr::UdfEntry* triple = expr::modelUdfs(fresh).findByName("TRIPLE");
    ASSERT_NE(triple, nullptr);
    // Trailing blanks are dropped first, so the comparison holds even if the stored body comes
    // back padded.
    std::string body = triple->body;
    while (!body.empty() && body.back() == ' ') body.pop_back();
    EXPECT_EQ(body, "N*3+1");
}

// Without any user function the list opens the editor for a new one at
// once; its Cancel leaves the empty list with Close to press.
TEST(UdfListDialogEmpty, OpensTheEditorAtOnce) {
    // This test stays outside the fixture, whose SetUp would define DOUBLE, so it has to load the
    // templates itself.
    useSourceTemplates();
    CalcModel empty;
    kz::test::TempDir folder;
    CKzDoc doc;
    doc.Functions().setFolder(folder.path(), Edition::Xbase);
    EditorSettings settings;
    UdfListDialog list(nullptr, doc, empty.model, settings);
    ASSERT_NE(list.dialog(), nullptr);
    QString caption;
    bool closeIsDefault = false;
    // The editor's handler is the outer one because the editor comes up before the list; the
    // list's handler is added after Cancel.
    whenModal("DCalcUDF", [&](QDialog* e) {
        caption = e->windowTitle();
        click(e, 2);
        whenModal("DEdFldUDF", [&](QDialog* d) {
            closeIsDefault = qobject_cast<QPushButton*>(ui::dialogItem(d, 2))->isDefault();
            click(d, 2);
        });
    });
    list.exec();
    EXPECT_EQ(caption, "New User Function");
    EXPECT_TRUE(closeIsDefault);
    EXPECT_FALSE(doc.modified);
}

TEST_F(UdfListTest, UdfExpressionInsertsTheChosenBody) {
    EditorSettings settings;
    CalcDefinition definition(m.model, EditorMode::Calculation);
    CalcEditorDialog editor(nullptr, definition, EditorMode::Calculation, settings, m.model);
    ASSERT_NE(editor.dialog(), nullptr);
    editor.dialog()->show();
    // The button is enabled here with DOUBLE from SetUp there to insert.
    ASSERT_TRUE(ui::dialogItem(editor.dialog(), 211)->isEnabled());
    whenModal("DUDFIns", [](QDialog* d) {
        EXPECT_EQ(qobject_cast<QLabel*>(ui::dialogItem(d, 201))->text(), "DOUBLE(N_X) = X*2");
        click(d, 1);
    });
    click(editor.dialog(), 211);
    // The body goes in as it stands, with the parameter name X still in it, and not as a call of
    // DOUBLE.
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(ui::dialogItem(editor.dialog(), 202))->toPlainText(), "X*2");
}

}  // namespace
}  // namespace kz::fields::test
