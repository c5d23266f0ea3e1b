#include "dialogs/fields/definition_list_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "calc_fixture.h"
#include "dialogs/fields/calculation_commands.h"
#include "dialogs_test_support.h"
#include "document/kz_doc.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::fields::test {
namespace {

std::vector<std::string> names(const CKzComposite& model) {
    std::vector<std::string> out;
    for (const auto& up : model.fields)
        if (up->isUserDefined() && !up->isDuplicate()) out.push_back(up->name);
    return out;
}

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
    for (const int answer : {2, 1}) {
        DefinitionListDialog list(nullptr, doc, m.model, DefinitionKind::Calculations, settings);
        auto* widget = qobject_cast<QListWidget*>(ui::dialogItem(list.dialog(), 401));
        ASSERT_EQ(widget->count(), 3);  // CUST..., NET, TWICE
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
        EXPECT_EQ(shown, std::vector<std::string>{"TWICE() / Calculation"});
        EXPECT_EQ(names(m.model),
                  answer == 2 ? (std::vector<std::string>{"NET", "TWICE"}) : std::vector<std::string>{});
        EXPECT_EQ(doc.modified, answer == 1);
    }
}

TEST_F(DefinitionListDialogTest, PurgeOffersOnlyTheUnusedKindsAndStaysOpenWhenRefused) {
    const int shown = m.define("SHOWN", "AMOUNT * 2");
    m.define("SPARE", "AMOUNT + 1");
    doc.fieldPlacements.push_back({});
    doc.fieldPlacements.back().field = shown;
    int round = 0;
    std::function<void(QDialog*)> purge = [&](QDialog* d) {
        auto* calcs = qobject_cast<QCheckBox*>(ui::dialogItem(d, 200));
        EXPECT_TRUE(calcs->isEnabled());
        EXPECT_FALSE(ui::dialogItem(d, 201)->isEnabled());
        EXPECT_FALSE(ui::dialogItem(d, 202)->isEnabled());
        if (round++ == 0) {
            EXPECT_FALSE(calcs->isChecked());
            calcs->setChecked(true);
        }
        whenModal("DDelCon", [&](QDialog* confirm) {
            click(confirm, round == 1 ? 2 : 1);
            if (round == 1) {
                // Refused: nothing went and the Purge dialog is still up.
                EXPECT_EQ(names(m.model), (std::vector<std::string>{"SHOWN", "SPARE"}));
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

TEST_F(DefinitionListDialogTest, TheCalculationsMenuActsOnlyWithAReportAndItsDialogs) {
    UiSettings ui;
    CKzDoc empty;
    CalculationCommands none([&empty] { return &empty; }, ui, nullptr);
    EXPECT_TRUE(none.handles(kCmdPurgeCalculations));
    EXPECT_FALSE(none.canAct(kCmdCalculatedField));
    CalculationCommands noDocument([] { return static_cast<CKzDoc*>(nullptr); }, ui, nullptr);
    EXPECT_FALSE(noDocument.canAct(kCmdCalculatedField));

    doc.SetRecordModel(&m.model, [](CKzComposite*) {});
    CalculationCommands commands([this] { return &doc; }, ui, nullptr);
    EXPECT_FALSE(commands.canAct(kCmdCalculatedField));  // no report open
    doc.reportOpen = true;
    EXPECT_TRUE(commands.canAct(kCmdCalculatedField));
    EXPECT_TRUE(commands.canAct(kCmdPurgeCalculations));
    EXPECT_TRUE(commands.canAct(kCmdUserFunction));
    EXPECT_FALSE(commands.canAct(kCmdAutoTotal));
    EXPECT_FALSE(commands.handles(30800));
}

}  // namespace
}  // namespace kz::fields::test
