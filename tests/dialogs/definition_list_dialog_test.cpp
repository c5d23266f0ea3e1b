/*
 * Drives the lists of calculations, totals and user functions, with their delete, purge and
 * dictionary actions, through real dialogs and checks what happens to the model and the document's
 * modified flag. Each modal step is answered by a handler set up beforehand under the dialog's
 * template name, and nested dialogs are answered by handlers set up inside the outer one.
 * Definitions live in the model, while placements in the document decide which of them count as
 * used. The dictionary's programs are not run: a recording launcher keeps what they would have
 * been given.
 */
#include "dialogs/fields/definition_list_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "calc_fixture.h"
#include "dialogs/fields/calculation_commands.h"
#include "dialogs/fields/udf_list_dialog.h"
#include "dialogs_test_support.h"
#include "document/kz_doc.h"
#include "expr/definitions/field_definition.h"
#include "model/data_dictionary.h"
#include "platform/files/file_ops.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::fields::test {
namespace {

// Lists the user's own definitions in model order, leaving out duplicates. Callers compare whole
// vectors, so order matters as well as content.
std::vector<std::string> names(const CKzComposite& model) {
    std::vector<std::string> out;
    for (const auto& up : model.fields)
        if (up->isUserDefined() && !up->isDuplicate()) out.push_back(up->name);
    return out;
}

// The model, document and settings are new for each test but shared by all dialogs within one, so
// a change made through one dialog is seen by the next.
class DefinitionListDialogTest : public ::testing::Test {
protected:
    void SetUp() override { useSourceTemplates(); }
    CalcModel m;
    CKzDoc doc;
    EditorSettings settings;
};

TEST_F(DefinitionListDialogTest, AnEmptyReportOpensTheEditorAtOnceAndCancelLeavesCloseDefault) {
    DefinitionListDialog list(nullptr, doc, m.model, DefinitionKind::Calculations, settings);
    bool editorSeen = false;
    whenModal("DCalcUDF", [&](QDialog* editor) {
        editorSeen = true;
        click(editor, 2);
        // Set up only after the editor has been cancelled, since the list dialog is the next one
        // to answer. It must be closed too, or exec() would not return.
        whenModal("DEdFld", [&](QDialog* d) {
            EXPECT_TRUE(qobject_cast<QPushButton*>(ui::dialogItem(d, 2))->isDefault());
            EXPECT_FALSE(ui::dialogItem(d, 201)->isEnabled());
            click(d, 2);
        });
    });
    list.exec();
    EXPECT_TRUE(editorSeen);
    EXPECT_FALSE(doc.modified);
}

TEST_F(DefinitionListDialogTest, DeleteAsksThroughTheConfirmationAndCancelKeepsBoth) {
    m.define("NET", "AMOUNT * 2");
    m.define("TWICE", "NET * 2");
    // Cancel (2) has to come first: it leaves both definitions for the second pass, where OK (1)
    // removes them.
    for (const int answer : {2, 1}) {
        DefinitionListDialog list(nullptr, doc, m.model, DefinitionKind::Calculations, settings);
        auto* widget = qobject_cast<QListWidget*>(ui::dialogItem(list.dialog(), 401));
        ASSERT_EQ(widget->count(), 3);  // CUST..., NET, TWICE
        // Row 0 belongs to the table, so row 1 is NET, the definition that TWICE depends on.
        widget->setCurrentRow(1);
        EXPECT_EQ(ui::fromQt(qobject_cast<QLabel*>(ui::dialogItem(list.dialog(), 204))->text()), "AMOUNT * 2");
        std::vector<std::string> shown;
        whenModal("DDelCon", [&](QDialog* d) {
            auto* lines = qobject_cast<QListWidget*>(ui::dialogItem(d, 200));
            for (int i = 0; i < lines->count(); ++i) shown.push_back(ui::fromQt(lines->item(i)->text()));
            EXPECT_EQ(d->focusWidget(), ui::dialogItem(d, 2));
            click(d, answer);
        });
        list.deleteDefinition();
        // The confirmation names only the dependent that would go along with NET, not NET itself.
        // Accepting then removes both, as TWICE could not stand without it.
        EXPECT_EQ(shown, std::vector<std::string>{"TWICE() / Calculation"});
        EXPECT_EQ(names(m.model),
                  answer == 2 ? (std::vector<std::string>{"NET", "TWICE"}) : std::vector<std::string>{});
        EXPECT_EQ(doc.modified, answer == 1);
    }
}

TEST_F(DefinitionListDialogTest, PurgeOffersOnlyTheUnusedKindsAndStaysOpenWhenRefused) {
    const int shown = m.define("SHOWN", "AMOUNT * 2");
    m.define("SPARE", "AMOUNT + 1");
    // A placement refers to a definition by its model index. This one makes SHOWN used and leaves
    // SPARE as the only candidate for purging.
    doc.fieldPlacements.push_back({});
    doc.fieldPlacements.back().field = shown;
    int round = 0;
    // Kept in a std::function because the handler sets itself up again by name for a second round.
    // It is captured by reference, so it has to outlive runPurgeDialog.
    std::function<void(QDialog*)> purge = [&](QDialog* d) {
        auto* calcs = qobject_cast<QCheckBox*>(ui::dialogItem(d, 200));
        EXPECT_TRUE(calcs->isEnabled());
        EXPECT_FALSE(ui::dialogItem(d, 201)->isEnabled());
        EXPECT_FALSE(ui::dialogItem(d, 202)->isEnabled());
        // The box is ticked in the first round only. The second round presses OK without touching
        // it, so SPARE goes only if the tick survived the refusal.
        if (round++ == 0) {
            EXPECT_FALSE(calcs->isChecked());
            calcs->setChecked(true);
        }
        whenModal("DDelCon", [&](QDialog* confirm) {
            // The counter was already raised above, so it reads 1 in the first round, which
            // cancels, and 2 in the second, which accepts.
            click(confirm, round == 1 ? 2 : 1);
            if (round == 1) {
                // Refused: nothing went and the Purge dialog is still up.
                EXPECT_EQ(names(m.model), (std::vector<std::string>{"SHOWN", "SPARE"}));
                // Set up from inside the confirmation, because the Purge dialog becomes the active
                // one again as soon as this closes.
                whenModal("DPurge", purge);
            }
        });
        click(d, 1);
    };
    whenModal("DPurge", purge);
    EXPECT_TRUE(runPurgeDialog(nullptr, doc, m.model));
    EXPECT_EQ(names(m.model), std::vector<std::string>{"SHOWN"});
    EXPECT_TRUE(doc.modified);
}

// The dictionary's programs as they were started: with their transfer
// file's text (read at the start), or with their arguments.
struct TransferFiles : DictionaryLauncher {
    std::vector<std::pair<std::string, std::string>> started;  // program, file text or arguments
    void start(const std::filesystem::path&, const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& transferFile) override {
        // Without a transfer file the arguments are recorded instead, each followed by a blank, so
        // expected strings end in a blank too.
        if (transferFile.empty()) {
            std::string joined;
            for (const auto& a : args) joined += a + " ";
            started.emplace_back(program, joined);
            return;
        }
        started.emplace_back(program, kz::test::readFile(transferFile));
        // The text has to be read before this, as the recorder also removes the transfer file.
        files::removeFile(transferFile);
    }
};

// Add to Dict. acts only on a calculation of one table while the dictionary
// is in use, and hands it over as the dictionary's program reads it: the
// expression in lines of 254 characters, without the blanks the report
// keeps after it as room to grow.
TEST_F(DefinitionListDialogTest, AddToDictHandsTheCalculationToTheDictionary) {
    // Grows by 9 characters from 6 until it passes 300, which gives 303: one full line of 254 and
    // a second of 49.
    std::string text = "AMOUNT";
    while (text.size() <= 300) text += " + AMOUNT";
    const int longCalc = m.define("LONGSUM", text);
    m.define("MIXED", "AMOUNT + QTY");
    ASSERT_GE(longCalc, 0);
    m.model.GetFieldEntry(longCalc)->description = "Sum of sums";
    kz::test::TempDir folder;
    // The programs only have to be present and executable; the recorder never runs them, so their
    // content does not matter.
    kz::test::writeFile(folder.path() / "parsum", "#!/bin/sh\n");
    std::filesystem::permissions(folder.path() / "parsum", std::filesystem::perms::owner_all);
    m.model.Slot(0)->path = (folder.path() / "cust.dbf").string();
    TransferFiles launcher;
    DataDictionarySettings in;
    in.enabled = true;
    in.folder = folder.path();
    in.userName = "ANNA";
    DataDictionarySettings optionOff = in;
    optionOff.dictionaryOption = false;
    DataDictionaryUpkeep off(m.model, optionOff, launcher);
    DataDictionaryUpkeep on(m.model, in, launcher);

    // The viewer is put into the settings before the dialog is built from them. The settings are
    // shared, so the last call decides which dictionary they name, and the caller must keep the
    // returned dialog alive while using it.
    auto buttonFor = [&](DataDictionaryUpkeep* dictionary, const char* calc) {
        settings.fieldViewer = dictionary;
        auto list =
            std::make_unique<DefinitionListDialog>(nullptr, doc, m.model, DefinitionKind::Calculations, settings);
        auto* widget = qobject_cast<QListWidget*>(ui::dialogItem(list->dialog(), 401));
        for (int row = 0; row < widget->count(); ++row)
            if (ui::fromQt(widget->item(row)->text()).find(calc) != std::string::npos) widget->setCurrentRow(row);
        return list;
    };
    for (DataDictionaryUpkeep* none : {static_cast<DataDictionaryUpkeep*>(nullptr), &off})
        EXPECT_FALSE(ui::dialogItem(buttonFor(none, "LONGSUM")->dialog(), 301)->isEnabled());
    EXPECT_FALSE(ui::dialogItem(buttonFor(&on, "MIXED")->dialog(), 301)->isEnabled());  // two tables

    const auto list = buttonFor(&on, "LONGSUM");
    list->dialog()->show();
    auto* button = qobject_cast<QPushButton*>(ui::dialogItem(list->dialog(), 301));
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].first, "parsum");
    const FieldEntry& calc = *m.model.GetFieldEntry(longCalc);
    // One value per line, each ended by CR LF: user, table file in capitals, calculation name, an
    // empty line, description, N, width and decimals. The expression lines follow.
    std::string expected = "ANNA\r\nCUST.DBF\r\nLONGSUM\r\n\r\nSum of sums\r\nN\r\n" +
                           std::to_string(calc.displayWidth) + "\r\n" + std::to_string(calc.decimals) + "\r\n";
    for (std::size_t at = 0; at < text.size(); at += 254) expected += text.substr(at, 254) + "\r\n";
    EXPECT_EQ(launcher.started[0].second, expected);
    EXPECT_GT(text.size(), 254u);  // two lines, the last a short one
    EXPECT_FALSE(doc.modified);    // the report itself is unchanged

    // A right click in the list looks the calculation up in the dictionary.
    kz::test::writeFile(folder.path() / "colpeek.exe", "#!/bin/sh\n");
    std::filesystem::permissions(folder.path() / "colpeek.exe", std::filesystem::perms::owner_all);
    auto* widget = qobject_cast<QListWidget*>(ui::dialogItem(list->dialog(), 401));
    QTest::mouseClick(widget->viewport(), Qt::RightButton, {}, widget->visualItemRect(widget->currentItem()).center());
    ASSERT_EQ(launcher.started.size(), 2u);
    EXPECT_EQ(launcher.started[1], (std::pair<std::string, std::string>("colpeek.exe", "ANNA CUST.DBF LONGSUM ")));
}

// A definition with no place to wrap (a long string literal) is cut at
// the Expression box's right edge: selecting it keeps each list's dialog
// at the size it opened with, on the screen, the definition's start
// showing.
TEST_F(DefinitionListDialogTest, ALongDefinitionKeepsTheListsDialogSize) {
    // 202 characters with the quotes and no blank among them, so word wrapping finds nowhere to
    // break.
    const std::string wide = "'" + std::string(200, 'X') + "'";
    m.define("SHORT", "AMOUNT * 2");
    ASSERT_GE(m.define("WIDE", wide), 0);
    m.addTotal("TSHORT", m.amount);
    // A total shows its condition in the definition text, so the wide literal is placed there.
    m.addTotal("TWIDE", m.amount, ("AMOUNT <> " + wide).c_str());
    for (const auto& [declaration, body] : {std::pair<std::string, std::string>{"HALVE(N_X)", "X/2"},
                                            std::pair<std::string, std::string>{"LONGF(N_X)", wide}}) {
        expr::FieldDefinitionRequest req;
        req.kind = expr::DefUserFunction;
        req.name = declaration;
        req.expression = body;
        int affected = 0;
        // Applying is done only after preparation has returned 0 for the request.
        ASSERT_EQ(expr::prepareFieldDefinition(m.model, req, affected), 0);
        expr::applyFieldDefinition(m.model, req);
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto clickLine = [](QListWidget* list, const char* name) {
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text().trimmed().endsWith(QString::fromLatin1(name))) {
                // Scrolling comes first, since the rectangle of a line outside the view would put
                // the click outside the viewport.
                list->scrollToItem(list->item(row));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
                // The layout asks for its new size on one pass; the
                // window takes it on the next.
                QApplication::processEvents();
                QApplication::processEvents();
                return true;
            }
        return false;
    };
    // Serves all three lists, which share control numbers 401 and 204. The size to keep is taken
    // after the short definition is selected, so only the change to the wide one is measured. A
    // failed ASSERT leaves this lambda, not the whole test.
    auto keepsItsSize = [&](QDialog* d, const char* shortOne, const char* wideOne) {
        d->show();
        QApplication::processEvents();
        auto* list = qobject_cast<QListWidget*>(ui::dialogItem(d, 401));
        auto* text = qobject_cast<QLabel*>(ui::dialogItem(d, 204));
        ASSERT_TRUE(clickLine(list, shortOne)) << shortOne;
        const QSize opened = d->size();
        ASSERT_TRUE(clickLine(list, wideOne)) << wideOne;
        // The label still holds the complete definition; only its display is cut.
        EXPECT_TRUE(text->text().contains(QString::fromStdString(wide))) << wideOne;
        EXPECT_EQ(d->width(), opened.width()) << wideOne;
        EXPECT_EQ(d->height(), opened.height()) << wideOne;
        EXPECT_LE(d->frameGeometry().width(), screen.width()) << wideOne;
        EXPECT_TRUE(text->alignment() & Qt::AlignTop) << wideOne;
    };
    DefinitionListDialog calcs(nullptr, doc, m.model, DefinitionKind::Calculations, settings);
    keepsItsSize(calcs.dialog(), "SHORT", "WIDE");
    DefinitionListDialog totals(nullptr, doc, m.model, DefinitionKind::Totals, settings);
    keepsItsSize(totals.dialog(), "TSHORT", "TWIDE");
    UdfListDialog functions(nullptr, doc, m.model, settings);
    keepsItsSize(functions.dialog(), "HALVE", "LONGF");
}

TEST_F(DefinitionListDialogTest, TheCalculationsMenuActsOnlyWithAReportAndItsDialogs) {
    UiSettings ui;
    CKzDoc empty;
    // Handling a command and being able to act on it are separate questions: the first is true
    // here even though the document has no report.
    CalculationCommands none([&empty] { return &empty; }, ui, nullptr);
    EXPECT_TRUE(none.handles(kCmdPurgeCalculations));
    EXPECT_FALSE(none.canAct(kCmdCalculatedField));
    CalculationCommands noDocument([] { return static_cast<CKzDoc*>(nullptr); }, ui, nullptr);
    EXPECT_FALSE(noDocument.canAct(kCmdCalculatedField));

    // The callable does nothing with the model, which remains a member of the fixture.
    doc.SetRecordModel(&m.model, [](CKzComposite*) {});
    // The document is fetched through a callback, so the same commands object notices each later
    // change to it without being rebuilt.
    CalculationCommands commands([this] { return &doc; }, ui, nullptr);
    EXPECT_FALSE(commands.canAct(kCmdCalculatedField));  // no report open
    doc.reportOpen = true;
    EXPECT_TRUE(commands.canAct(kCmdCalculatedField));
    // Purge Calculations only while a definition is unused; asking leaves
    // the used marks as they were.
    EXPECT_FALSE(commands.canAct(kCmdPurgeCalculations));
    const int spare = m.define("SPARE", "AMOUNT + 1");
    // Working out what is unused could disturb the field's flags, so they are saved before the
    // query and compared after it.
    const std::uint32_t flags = m.model.GetFieldEntry(spare)->fieldFlags;
    EXPECT_TRUE(commands.canAct(kCmdPurgeCalculations));
    EXPECT_EQ(m.model.GetFieldEntry(spare)->fieldFlags, flags);
    // Placing SPARE makes it used, and with nothing left to purge the command is turned off again.
    doc.fieldPlacements.push_back({});
    doc.fieldPlacements.back().field = spare;
    EXPECT_FALSE(commands.canAct(kCmdPurgeCalculations));
    EXPECT_TRUE(commands.canAct(kCmdUserFunction));
    EXPECT_FALSE(commands.canAct(kCmdAutoTotal));
    EXPECT_FALSE(commands.handles(30800));
}

}  // namespace
}  // namespace kz::fields::test
