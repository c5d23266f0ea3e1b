// The Parameter Fields list and its definition dialog worked as a user
// works them, offscreen, over a saved report: with no parameter the list
// starts with New and its Cancel closes the list; a parameter defined
// through the list is stored with its order and texts; one made through
// Format "Edit..." and then cancelled leaves the report's bytes as they
// were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "dialogs/params/parameter_field_dialogs.h"
#include "dialogs/params/parameter_fields.h"
#include "document/report_codec.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "xbase/xbase_tables.h"
#include "tests/app/dialog_driving.h"
#include "tests/app/city_report_test.h"

namespace kz {
namespace {

using test::press;
using test::reportBytes;
using test::typeInto;
using test::whenUp;

class ParameterDefinitionTest : public test::CityReportTest {
protected:
    fields::EditorSettings editor;
};

TEST_F(ParameterDefinitionTest, WithoutParametersTheListStartsWithNewAndItsCancelClosesIt) {
    CKzDoc& doc = report.doc;
    const doc::Bytes before = reportBytes(doc);
    std::string title;
    whenUp("DEditParam", [&title](QDialog* d) {
        title = d->windowTitle().toStdString();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(params::runParameterFieldDialog(nullptr, doc, editor));
    EXPECT_EQ(title, "New Parameter Field");
    EXPECT_EQ(reportBytes(doc), before);
    EXPECT_FALSE(doc.modified);
}

TEST_F(ParameterDefinitionTest, DefinedThroughTheListAndCancelledAfterFormatLeavesNothing) {
    CKzDoc& doc = report.doc;
    // New from the empty list: name, default value and caption, OK; then Close.
    whenUp("DEditParam", [](QDialog* d) {
        typeInto(d, 1015, "TOWN");
        typeInto(d, 1037, "'Oslo'");
        typeInto(d, 1063, "Town to list");
        whenUp("DParamFld", [](QDialog* list) {
            auto* lines = qobject_cast<QListWidget*>(ui::dialogItem(list, 1044));
            EXPECT_EQ(lines->count(), 1);
            EXPECT_EQ(qobject_cast<QLineEdit*>(ui::dialogItem(list, 1015))->text(), "'Oslo'");
            press(list, 2);
        });
        press(d, 1);
    });
    EXPECT_TRUE(params::runParameterFieldDialog(nullptr, doc, editor));
    const std::vector<FieldEntry*> made = params::FillParameterList(*doc.RecordModel());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->name, "TOWN");
    EXPECT_EQ(made[0]->promptOrder, 0);
    EXPECT_EQ(params::parameterDataOf(doc, *made[0]).caption, "Town to list");
    EXPECT_TRUE(doc.modified);

    // Edit with changes, cancelled: nothing of them stays.
    doc.modified = false;
    const doc::Bytes before = reportBytes(doc);
    whenUp("DParamFld", [](QDialog* list) {
        whenUp("DEditParam", [](QDialog* d) {
            EXPECT_EQ(d->windowTitle(), "Edit Parameter Field");
            typeInto(d, 1063, "Another caption");
            typeInto(d, 1043, "Not a town");
            QTest::keyClick(d, Qt::Key_Escape);
            whenUp("DParamFld", [](QDialog* l) { press(l, 2); });
        });
        press(list, 1034);
    });
    params::runParameterFieldDialog(nullptr, doc, editor);
    EXPECT_EQ(reportBytes(doc), before);
    EXPECT_FALSE(doc.modified);

    // New again, Format "Edit..." (which defines it), the picture dialog
    // and the definition cancelled: the parameter goes again.
    CKzComposite* model = doc.RecordModel();
    whenUp("DParamFld", [model](QDialog* list) {
        whenUp("DEditParam", [model](QDialog* d) {
            typeInto(d, 1015, "LATER");
            typeInto(d, 1037, "'abc'");
            whenUp("PARAMCHARPIC", [model](QDialog* picture) {
                // Defined already: a second parameter while the picture is chosen.
                EXPECT_EQ(params::FillParameterList(*model).size(), 2u);
                QTest::keyClick(picture, Qt::Key_Escape);
                whenUp("DEditParam", [](QDialog* again) {
                    QTest::keyClick(again, Qt::Key_Escape);
                    whenUp("DParamFld", [](QDialog* l) {
                        EXPECT_EQ(qobject_cast<QListWidget*>(ui::dialogItem(l, 1044))->count(), 1);
                        press(l, 2);
                    });
                });
            });
            press(d, 1027);
        });
        press(list, 1033);
    });
    params::runParameterFieldDialog(nullptr, doc, editor);
    EXPECT_EQ(params::FillParameterList(*doc.RecordModel()).size(), 1u);
    EXPECT_EQ(reportBytes(doc), before);
}

TEST_F(ParameterDefinitionTest, TheFormatBoxShowsThePictureTheFormatDialogChose) {
    CKzDoc& doc = report.doc;
    std::string shownAfter, shownAgain;
    whenUp("DEditParam", [&](QDialog* d) {
        typeInto(d, 1015, "MINQTY");
        typeInto(d, 1037, "5");
        whenUp("PARAMNUMPIC", [&](QDialog* picture) {
            typeInto(picture, 200, "3");
            typeInto(picture, 202, "1");
            // Back in the definition once the picture dialog has closed.
            QTimer::singleShot(200, d, [&shownAfter, d] {
                shownAfter = qobject_cast<QLineEdit*>(ui::dialogItem(d, 1045))->text().toStdString();
                // Another default leaves the picture as it is.
                typeInto(d, 1037, "7");
                whenUp("DParamFld", [](QDialog* l) { press(l, 2); });
                press(d, 1);
            });
            press(picture, 1);
        });
        press(d, 1027);
    });
    params::runParameterFieldDialog(nullptr, doc, editor);
    whenUp("DParamFld", [&](QDialog* list) {
        whenUp("DEditParam", [&](QDialog* d) {
            shownAgain = qobject_cast<QLineEdit*>(ui::dialogItem(d, 1045))->text().toStdString();
            QTest::keyClick(d, Qt::Key_Escape);
            whenUp("DParamFld", [](QDialog* l) { press(l, 2); });
        });
        press(list, 1034);
    });
    params::runParameterFieldDialog(nullptr, doc, editor);
    EXPECT_EQ(shownAfter, "999.9");
    EXPECT_EQ(shownAgain, "999.9");
}

// The order Move Up gives the list is the order of the prompt: a save
// keeps it, and the report read again lists them so.
TEST_F(ParameterDefinitionTest, TheOrderMovedUpIsSavedAndReadAgain) {
    CKzDoc& doc = report.doc;
    {
        params::ParameterList list(doc);
        for (const char* name : {"FIRST", "SECOND", "THIRD"}) {
            params::ParameterDefinition def(doc, nullptr, nullptr);
            params::ParameterForm form = def.start();
            form.name = name;
            form.defaultValue = "1";
            ASSERT_TRUE(def.accept(form)) << name;
            list.add(*def.entry());
        }
        list.numberByLine();
    }
    whenUp("DParamFld", [](QDialog* list) {
        auto* lines = qobject_cast<QListWidget*>(ui::dialogItem(list, 1044));
        ASSERT_EQ(lines->count(), 3);
        lines->setCurrentRow(2);
        press(list, 1027);  // Move Up, twice
        press(list, 1027);
        EXPECT_EQ(lines->item(0)->text().trimmed(), "THIRD");
        press(list, 2);
    });
    params::runParameterFieldDialog(nullptr, doc, editor);
    const auto names = [](const CKzComposite& model) {
        std::vector<std::string> out;
        for (FieldEntry* e : params::FillParameterList(model)) out.push_back(e->name);
        return out;
    };
    const std::vector<std::string> moved{"THIRD", "FIRST", "SECOND"};
    ASSERT_EQ(names(*doc.RecordModel()), moved);
    const std::filesystem::path saved = dir.path() / "moved.kzd";
    ASSERT_EQ(doc.SaveReportFile(saved), Outcome::Done);

    CKzComposite model;
    CKzDoc again;
    XbaseTables::attach(model);
    again.SetRecordModel(&model, nullptr);
    ASSERT_EQ(again.OpenReportFile(saved), Outcome::Done);
    EXPECT_EQ(names(model), moved);
}

}  // namespace
}  // namespace kz
