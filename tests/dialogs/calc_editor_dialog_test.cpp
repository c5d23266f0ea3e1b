/*
 * Drives the calculation editor's window with real key and mouse events and checks what arrives in
 * the model, the prompts and the expression box. The fixture's open() joins a CalcDefinition to a
 * new dialog and shows it without blocking, so a test can go on typing and clicking, then read the
 * dialog's result. Anything the dialog takes from its settings or definition, such as the field
 * viewer, the status callback or the indexed fields, is set before the dialog is built. Where a
 * second, modal dialog opens, its handler is registered before the click that opens it.
 */
#include "dialogs/fields/calc_editor_dialog.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>

#include "calc_fixture.h"
#include "dialogs/layout/insert_field_palette.h"
#include "dialogs_test_support.h"
#include "model/data_dictionary.h"
#include "model/table_slot.h"
#include "expr/builtins/builtin_table.h"
#include "expr/definitions/field_definition.h"
#include "platform/dialogs/message_sink.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"
#include "tests/dialogs/recorded_launches.h"

namespace kz::fields::test {
namespace {

// A plain error is stored with position -1, which tells it from an expression error, whose
// position is an offset into the text.
struct Prompts : CalcPrompts {
    std::vector<std::pair<std::string, int>> errors;
    int informations = 0;
    void information(std::string_view, std::string_view) override { ++informations; }
    void expressionError(std::string_view m, int position) override { errors.emplace_back(m, position); }
    void error(std::string_view m) override { errors.emplace_back(m, -1); }
};

class CalcEditorDialogTest : public ::testing::Test {
protected:
    void SetUp() override { useSourceTemplates(); }
    // Finds a control by its template id; the result is null when the control has another type
    // than asked for. The ids used most are 200 for the fields, 201 the functions, 202 the
    // expression, 208 the name, 206 insert, 204 Verify and 1 OK.
    template <class T>
    T* item(int id) {
        return qobject_cast<T*>(ui::dialogItem(editor->dialog(), id));
    }
    // The edited field is set before the dialog is built from the definition. The ASSERTs in here
    // end open() alone, not the calling test, which would carry on after a failure.
    void open(EditorMode mode = EditorMode::Calculation, FieldEntry* edited = nullptr) {
        definition = std::make_unique<CalcDefinition>(m.model, mode, prompts);
        definition->editedField = edited;
        editor = std::make_unique<CalcEditorDialog>(nullptr, *definition, mode, settings, m.model);
        ASSERT_NE(editor->dialog(), nullptr);
        editor->dialog()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->dialog()));
    }
    std::string expression() { return ui::fromQt(item<QPlainTextEdit>(202)->toPlainText()); }

    // The order of these members matters: the editor works on the definition, and the definition
    // on the model and prompts. Members are destroyed in reverse, so each goes before what it
    // uses.
    CalcModel m;
    Prompts prompts;
    EditorSettings settings;
    std::unique_ptr<CalcDefinition> definition;
    std::unique_ptr<CalcEditorDialog> editor;
};

TEST_F(CalcEditorDialogTest, TypedCalculationIsDefinedOnEnter) {
    // A field's name box takes a third of the room a declaration takes.
    open(EditorMode::UserFunction);
    const int declaration = item<QLineEdit>(208)->width();
    open();
    // Half the declaration's width is a looser bound than the third named above, which leaves room
    // for rounding and for the layout.
    EXPECT_LT(item<QLineEdit>(208)->width() * 2, declaration);
    EXPECT_EQ(editor->dialog()->windowTitle(), "New Calculation");
    EXPECT_TRUE(item<QLineEdit>(208)->hasFocus());
    QTest::keyClicks(item<QLineEdit>(208), "NET");
    QTest::keyClick(item<QLineEdit>(208), Qt::Key_Tab);
    // A control stands between the name and the expression in the tab order, so it takes two Tabs
    // to get there.
    QTest::keyClick(item<QWidget>(216), Qt::Key_Tab);
    ASSERT_TRUE(item<QPlainTextEdit>(202)->hasFocus());
    QTest::keyClicks(item<QPlainTextEdit>(202), "AMOUNT * 2");
    // Return in the expression box accepts the dialog instead of starting a new line.
    QTest::keyClick(item<QPlainTextEdit>(202), Qt::Key_Return);
    EXPECT_EQ(editor->dialog()->result(), 1);
    const int net = m.indexOf("NET");
    ASSERT_GE(net, 0);
    // The stored text may be longer than what was typed, so its first 10 characters are compared,
    // the length of "AMOUNT * 2".
    EXPECT_EQ(m.model.GetFieldEntry(net)->exprText.substr(0, 10), "AMOUNT * 2");
    EXPECT_TRUE(prompts.errors.empty());
}

TEST_F(CalcEditorDialogTest, InsertingFromTheListsAndButtonsBuildsTheExpression) {
    open();
    item<QLineEdit>(208)->setText("BOTH");
    auto* fields = item<QListWidget>(200);
    // By table: CUST..., NAME, AMOUNT, ORD..., NAME, QTY.
    ASSERT_EQ(fields->count(), 6);
    fields->setFocus();
    QTest::keyClick(fields, 'q');  // type-ahead
    // Row 5 is QTY: the headings stand in rows 0 and 3 and count as rows. Type-ahead looks at the
    // name, not at the blanks that indent it.
    ASSERT_EQ(fields->currentRow(), 5);
    QTest::mouseClick(item<QPushButton>(206), Qt::LeftButton);
    QTest::mouseClick(item<QPushButton>(229), Qt::LeftButton);  // "+"
    fields->setFocus();
    // The search goes on from QTY in the last row and wraps round to row 1, the NAME of CUST, as
    // the inserted CUST->NAME shows.
    QTest::keyClick(fields, 'n');
    QTest::keyClick(item<QPushButton>(206), Qt::Key_Space);
    EXPECT_EQ(expression(), "QTY+CUST->NAME");

    // A function pasted with its arguments selects the first one, which
    // the next insertion replaces.
    item<QPlainTextEdit>(202)->setPlainText("");
    auto* functions = item<QListWidget>(201);
    const auto found = functions->findItems("LEN(", Qt::MatchStartsWith);
    ASSERT_EQ(found.size(), 1);
    // Button 206 serves both lists and takes its text from the one that had the focus last, so the
    // focus has to be set before the click.
    functions->setFocus();
    functions->setCurrentItem(found[0]);
    QTest::mouseClick(item<QPushButton>(206), Qt::LeftButton);
    EXPECT_EQ(item<QPlainTextEdit>(202)->textCursor().selectedText().isEmpty(), false);
    fields->setFocus();
    // Row 1 is CUST's NAME. Its text lands on the selected argument, which is why nothing of the
    // argument is left in LEN(CUST->NAME).
    fields->setCurrentRow(1);
    QTest::mouseClick(item<QPushButton>(206), Qt::LeftButton);
    EXPECT_EQ(expression(), "LEN(CUST->NAME)");

    QTest::mouseClick(item<QPushButton>(1), Qt::LeftButton);
    EXPECT_EQ(editor->dialog()->result(), 1);
    EXPECT_GE(m.indexOf("BOTH"), 0);
}

TEST_F(CalcEditorDialogTest, AnErrorIsShownAtItsPositionAndTheEditorStays) {
    open();
    item<QLineEdit>(208)->setText("BAD");
    item<QPlainTextEdit>(202)->setPlainText("AMOUNT + NOSUCH");
    QTest::mouseClick(item<QPushButton>(1), Qt::LeftButton);
    ASSERT_EQ(prompts.errors.size(), 1u);
    // The position is the zero-based offset of NOSUCH, behind the 9 characters of "AMOUNT + ".
    EXPECT_EQ(prompts.errors[0], (std::pair<std::string, int>{"Unrecognized name or operator", 9}));
    EXPECT_TRUE(editor->dialog()->isVisible());
    EXPECT_EQ(m.indexOf("BAD"), -1);
}

// Verify answers as OK will: an expression that names its own
// calculation, under the name in the box, new or edited, and an edited
// calculation's old name once the box renames it.
TEST_F(CalcEditorDialogTest, VerifyGivesTheAnswerOkGivesForAnExpressionNamingItsCalculation) {
    struct Case {
        const char* edited;  // the calculation opened, or none for New
        const char* name;
        const char* text;
        bool accepted;
    } cases[] = {
        {nullptr, "Xc", "Xc + 1", true},
        {"A1", "A1", "A1 + 1", true},
        {"A2", "B2", "B2 + 1", true},
        {"A3", "B3", "A3 + 1", false},
    };
    // Three calculations, one for each case that edits, so that a rename in one case can't affect
    // the next.
    for (const char* calc : {"A1", "A2", "A3"}) ASSERT_GE(m.define(calc, "AMOUNT * 2"), 0);
    for (const Case& c : cases) {
        // Prompts are emptied for each case, since the check below counts exactly one information
        // from Verify.
        prompts = Prompts{};
        open(EditorMode::Calculation, c.edited ? m.model.GetFieldEntry(m.indexOf(c.edited)) : nullptr);
        item<QLineEdit>(208)->setText(c.name);
        item<QPlainTextEdit>(202)->setPlainText(c.text);
        QTest::mouseClick(item<QPushButton>(204), Qt::LeftButton);
        const bool verified = prompts.errors.empty() && prompts.informations == 1;
        EXPECT_EQ(verified, c.accepted) << c.name << " = " << c.text;
        // What Verify reported is dropped so that OK is judged by its own errors.
        prompts.errors.clear();
        QTest::mouseClick(item<QPushButton>(1), Qt::LeftButton);
        EXPECT_EQ(editor->dialog()->result() == 1 && prompts.errors.empty(), c.accepted) << c.name << " = " << c.text;
        // A1 exists beforehand, so for that case this check shows little. It tells for Xc and B2,
        // which must have come into being, and for B3, which must not.
        EXPECT_EQ(m.indexOf(c.name) >= 0, c.accepted) << c.name;
    }
}

TEST_F(CalcEditorDialogTest, TheExpressionBoxTakesNoMoreThanADefinitionHolds) {
    open();
    auto* box = item<QPlainTextEdit>(202);
    const std::string start(505, '1');
    box->setPlainText(ui::toQt(start));
    // Setting the text leaves the cursor at the start, so it is moved to the end before typing.
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, "+23456789");
    // The box holds 511 characters: 505 are there already, so 6 of the 9 typed ones fit and "789"
    // is dropped.
    EXPECT_EQ(expression(), start + "+23456");
    // At the limit a key typed in the middle is refused; the text stays whole.
    QTextCursor c = box->textCursor();
    c.setPosition(3);
    box->setTextCursor(c);
    QTest::keyClicks(box, "x");
    EXPECT_EQ(expression(), start + "+23456");
    // A paste keeps what fits.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    box->setPlainText(ui::toQt(std::string(500, '2')));
    box->moveCursor(QTextCursor::End);
    box->insertPlainText(QString(40, QChar('+')));
    // Of the 40 pasted characters 11 fit behind the 500, which again makes 511.
    EXPECT_EQ(expression(), std::string(500, '2') + std::string(11, '+'));
}

TEST_F(CalcEditorDialogTest, CalcExpressionInsertsAChosenCalculationOrCondition) {
    m.define("NET", "AMOUNT * 2");
    m.addTotal("PLAIN", m.qty);
    // The condition ends in blanks on purpose: they must not reach the expression, which is
    // expected to read "QTY > 1". PLAIN has no condition and so isn't offered.
    m.addTotal("CONDQ", m.qty, "QTY > 1   ");
    open(EditorMode::TotalCondition);
    EXPECT_FALSE(item<QWidget>(208)->isVisible());
    std::vector<std::string> offered;
    QPoint corner, at;
    // Registered before the button is clicked, because that click doesn't return until the modal
    // dialog is closed; the steps in here run meanwhile.
    whenModal("DCalcIns", [&](QDialog* d) {
        // In the work area's lower right corner, the left edge on a
        // multiple of 8.
        const QSize area = ui::workAreaSize();
        // The integer division rounds the left edge down to a multiple of 8. With an area 1000
        // wide and a dialog 301 wide, 695 is left, and 695 / 8 * 8 gives 688.
        corner = QPoint((area.width() - d->frameGeometry().width() - 4) / 8 * 8,
                        area.height() - d->frameGeometry().height() - 4);
        at = d->frameGeometry().topLeft();
        auto* list = qobject_cast<QListWidget*>(ui::dialogItem(d, 200));
        for (int i = 0; i < list->count(); ++i) offered.push_back(ui::fromQt(list->item(i)->text()));
        // OK on a heading asks for a field and stays.
        list->setCurrentRow(0);
        click(d, 1);
        EXPECT_TRUE(d->isVisible());
        list->setCurrentRow(list->count() - 1);
        click(d, 1);
    });
    std::vector<std::string> messages;
    // The handler answers OK in place of a message box, which would otherwise wait for a user. It
    // refers to the local list, so the old handler is put back right after the click.
    const MessageHandler old = setMessageHandler([&messages](int, std::string_view t) {
        messages.emplace_back(t);
        return int(kIdOk);
    });
    QTest::mouseClick(item<QPushButton>(209), Qt::LeftButton);
    setMessageHandler(old);
    EXPECT_EQ(messages, std::vector<std::string>{"You must select a field name"});
    EXPECT_EQ(offered, (std::vector<std::string>{"CUST...", "  NET", "ORD...", "? CONDQ"}));
    EXPECT_EQ(at, corner);
    EXPECT_EQ(expression(), "QTY > 1");
    QTest::mouseClick(item<QPushButton>(1), Qt::LeftButton);
    // In this mode OK puts the expression into the definition's condition buffer, where the caller
    // picks it up.
    EXPECT_EQ(definition->conditionBuffer, "QTY > 1");
}

TEST_F(CalcEditorDialogTest, ArrangementButtonsRefillTheFieldsKeepingTheSelection) {
    open();
    auto* fields = item<QListWidget>(200);
    fields->setCurrentRow(5);  // QTY
    auto* byType = item<QRadioButton>(1074);
    // The click goes near the left edge, onto the button's circle, since the middle of a wide
    // radio button can lie beyond its label and miss.
    QTest::mouseClick(byType, Qt::LeftButton, {}, QPoint(6, byType->height() / 2));
    ASSERT_GT(fields->count(), 0);
    EXPECT_EQ(ui::fromQt(fields->item(0)->text()), "Fields...");
    // The row number has changed with the arrangement, so the selection is checked by its text;
    // the table now follows the name in brackets.
    EXPECT_EQ(ui::fromQt(fields->currentItem()->text()), "  QTY (ORD)");
}

// A click on a folded table's heading unfolds it and selects the table's
// first field: that line is the one highlighted, the one the buttons act
// on, not the heading under the pointer.
TEST_F(CalcEditorDialogTest, ClickingAFoldedHeadingHighlightsTheFieldItSelects) {
    open();
    auto* fields = item<QListWidget>(200);
    const auto click = [fields](int row) {
        QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, fields->visualItemRect(fields->item(row)).center());
    };
    const auto highlighted = [fields] {
        std::vector<std::string> out;
        for (const QListWidgetItem* line : fields->selectedItems()) out.push_back(ui::fromQt(line->text()));
        return out;
    };
    ASSERT_EQ(ui::fromQt(fields->item(3)->text()), "ORD...");
    click(3);  // folds ORD
    // Folding hides ORD's two fields, so of six lines the two headings and CUST's two fields
    // remain.
    ASSERT_EQ(fields->count(), 4);
    click(1);  // a field of CUST: the heading is no longer the current line
    click(3);  // unfolds ORD
    ASSERT_EQ(fields->count(), 6);
    EXPECT_EQ(ui::fromQt(fields->currentItem()->text()), "  NAME");
    // Both tables have a NAME, so the text alone wouldn't settle it: row 4 is ORD's, directly
    // below its heading, while CUST's is row 1.
    EXPECT_EQ(fields->currentRow(), 4);
    EXPECT_EQ(highlighted(), (std::vector<std::string>{"  NAME"}));
}

// A right click in the field list starts the field viewer for the selected
// line's field (not the line under the pointer); on a heading, nothing.
TEST_F(CalcEditorDialogTest, ARightClickStartsTheFieldViewerForTheSelectedField) {
    kz::test::TempDir dictionary;
    kz::test::writeFile(dictionary.path() / "colpeek.exe", "#!/bin/sh\n");
    std::filesystem::permissions(dictionary.path() / "colpeek.exe", std::filesystem::perms::owner_all);
    DataDictionarySettings s;
    s.enabled = true;
    s.folder = dictionary.path();
    kz::test::RecordedLaunches launches;
    DataDictionaryUpkeep upkeep(m.model, s, launches);
    // The table's path is what the launch takes its file name from: cust.dbf in this folder is
    // expected as CUST.DBF, without the folder.
    m.model.Slot(0)->path = (dictionary.path() / "cust.dbf").string();
    kz::test::writeFile(m.model.Slot(0)->path, "");
    settings.fieldViewer = &upkeep;
    open();
    auto* fields = item<QListWidget>(200);
    const auto rightClick = [fields](int row) {
        QTest::mouseClick(fields->viewport(), Qt::RightButton, {}, fields->visualItemRect(fields->item(row)).center());
    };
    fields->setFocus();
    QTest::keyClick(fields, Qt::Key_Home);  // the CUST heading
    // The pointer is over NAME while the CUST heading is selected. Nothing may start, which shows
    // that the selection decides.
    rightClick(1);
    EXPECT_TRUE(launches.started.empty());
    QTest::keyClick(fields, 'a');  // AMOUNT
    // The reverse case: the pointer is over the heading and AMOUNT is selected, so the viewer
    // starts for AMOUNT and the selection stays in row 2.
    rightClick(0);
    ASSERT_EQ(launches.started.size(), 1u);
    EXPECT_EQ(launches.started[0], (std::vector<std::string>{"colpeek.exe", "ADMIN", "CUST.DBF", "AMOUNT"}));
    EXPECT_EQ(fields->currentRow(), 2);

    // The Insert Field palette's list does the same.
    layout::FieldPlacer placer;
    layout::InsertFieldPalette palette(nullptr, m.model, placer, settings.lists);
    palette.setFieldViewer(&upkeep);
    // Showing the palette for AMOUNT selects that field, so a right click on its current line must
    // give the same launch as the editor did.
    palette.show(m.amount);
    ASSERT_NE(palette.dialog(), nullptr);
    auto* list = qobject_cast<QListWidget*>(ui::dialogItem(palette.dialog(), 400));
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->currentRow(), 0);
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualItemRect(list->currentItem()).center());
    ASSERT_EQ(launches.started.size(), 2u);
    EXPECT_EQ(launches.started[1], launches.started[0]);
}

TEST_F(CalcEditorDialogTest, AnIndexKeyListsTheIndexedTablesFieldsAndInsertsTheirNames) {
    // NET and the function TRIPLE are defined so that their absence can be seen: neither may turn
    // up in the lists of an index key.
    m.define("NET", "QTY * 2");
    expr::FieldDefinitionRequest udf;
    udf.kind = expr::DefUserFunction;
    udf.name = "TRIPLE(N_X)";
    udf.expression = "X*3";
    int affected = 0;
    ASSERT_EQ(expr::prepareFieldDefinition(m.model, udf, affected), 0);
    expr::applyFieldDefinition(m.model, udf);
    // Built by hand instead of through open(), because the indexed fields must be in the
    // definition before the dialog fills its list from it.
    definition = std::make_unique<CalcDefinition>(m.model, EditorMode::IndexExpression, prompts);
    definition->indexedFields = {"NAME (Char/ 10)", "QTY (Numeric/ 5.0)"};
    std::vector<std::string> status;
    settings.status = [&status](std::string_view t) { status.emplace_back(t); };
    editor = std::make_unique<CalcEditorDialog>(nullptr, *definition, EditorMode::IndexExpression, settings, m.model);
    ASSERT_NE(editor->dialog(), nullptr);
    editor->dialog()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->dialog()));
    auto* fields = item<QListWidget>(200);
    std::vector<std::string> lines;
    for (int i = 0; i < fields->count(); ++i) lines.push_back(ui::fromQt(fields->item(i)->text()));
    EXPECT_EQ(lines, definition->indexedFields);
    EXPECT_FALSE(item<QWidget>(1075)->isEnabled());  // one arrangement: the table's
    fields->setFocus();
    QTest::keyClick(fields, Qt::Key_End);
    ASSERT_FALSE(status.empty());
    // Moving to a line shows its full text in the status line.
    EXPECT_EQ(status.back(), "QTY (Numeric/ 5.0)");
    // A double click: its first press and release, then the second.
    const QPoint at = fields->visualItemRect(fields->item(1)).center();
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(fields->viewport(), Qt::LeftButton, {}, at);
    // Of the line's text the name alone is inserted, without type and width, and the double click
    // needs no insert button.
    EXPECT_EQ(expression(), "QTY");
    EXPECT_EQ(editor->dialog()->windowTitle(), "Define Index Expression");
    // Only the functions an index key may call, and no user function.
    int allowed = 0, named = 0;
    // A null name ends the table. Rows with an empty name are skipped and count neither as named
    // nor as allowed.
    for (const expr::BuiltinFuncEntry* row = expr::builtinTable(); row->name; ++row)
        if (*row->name) {
            ++named;
            if (row->indexFlag) ++allowed;
        }
    EXPECT_EQ(item<QListWidget>(201)->count(), allowed);
    // Without this the count above would prove nothing, since it would also match if every
    // function were allowed.
    EXPECT_LT(allowed, named);
}

// F1 on the Functions list opens the selected function's own help topic;
// elsewhere Help is the dialog's. While the focus is away from the
// expression box a mark shows where an insertion goes.
TEST_F(CalcEditorDialogTest, FunctionHelpAndTheInsertionMark) {
    int len = 0;
    // The topic of LEN is looked up in the function table, so the test keeps working if the number
    // changes.
    for (const expr::BuiltinFuncEntry* row = expr::builtinTable(); row->name; ++row)
        if (std::string_view(row->name) == "LEN") len = row->helpId;
    ASSERT_GT(len, 0);
    std::vector<int> topics;
    ui::setHelpHandler([&topics](int c) { topics.push_back(c); });
    open();
    auto* text = item<QPlainTextEdit>(202);
    text->setFocus();
    QTest::keyClicks(text, "QTY");
    // The mark is a child of the viewport, so its x and the caret rectangle are in the same
    // coordinates and can be compared directly.
    auto* mark = text->viewport()->findChild<QWidget*>("insertionMark");
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->isVisible());
    auto* functions = item<QListWidget>(201);
    const auto found = functions->findItems("LEN(", Qt::MatchStartsWith);
    ASSERT_EQ(found.size(), 1);
    functions->setFocus();
    functions->setCurrentItem(found[0]);
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->width(), 2);
    EXPECT_NEAR(mark->x(), text->cursorRect().left(), 1);
    QTest::keyClick(functions, Qt::Key_F1);
    EXPECT_TRUE(functions->hasFocus());
    text->setFocus();
    EXPECT_FALSE(mark->isVisible());
    QTest::keyClick(text, Qt::Key_F1);
    // The handler refers to the local topics list, so it is taken out before the test ends.
    ui::setHelpHandler({});
    // The first F1 came from the function list and gives LEN's topic, the second from the
    // expression box and gives the dialog's.
    EXPECT_EQ(topics, (std::vector<int>{len, 1004}));
}

}  // namespace
}  // namespace kz::fields::test
