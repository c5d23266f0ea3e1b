// The expression editor's Key Expression button over a real compound index:
// the file asked for, the tag chosen in "DGetTag", its key inserted; and
// no button where no index files are read.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>

#include "calc_fixture.h"
#include "dialogs/fields/calc_editor_dialog.h"
#include "dialogs/fields/key_expression.h"
#include "dialogs_test_support.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/ui/text.h"
#include "xbase/xbase_tables.h"

namespace kz::fields::test {
namespace {

// The file dialog as a user answers it, with the question kept.
struct ChosenFile : FileDialogs {
    std::string path;
    FileDialogRequest asked;
    FileDialogAnswer ask(const FileDialogRequest& r) override {
        asked = r;
        return {true, path, false};
    }
};

TEST(KeyExpression, TheChosenTagsKeyIsInserted) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    useSourceTemplates();
    CKzComposite model;
    XbaseTables::attach(model);
    const std::string cdx = kz::test::sharedFixture("xbase/infused-dbf/foxprodb/calls.CDX").string();
    std::vector<std::string> tags;
    ASSERT_TRUE(indexTagNames(model, cdx, tags));
    ASSERT_GT(tags.size(), 1u);
    EXPECT_FALSE(indexTagNames(model, cdx + ".missing", tags));

    ChosenFile chosen;
    chosen.path = cdx;
    FileDialogs* old = setFileDialogs(&chosen);
    EditorSettings settings;
    settings.reportPath = "/reports/calls.kzd";
    CalcDefinition definition(model, EditorMode::Calculation);
    CalcEditorDialog editor(nullptr, definition, EditorMode::Calculation, settings, model);
    ASSERT_NE(editor.dialog(), nullptr);
    editor.dialog()->show();
    ASSERT_TRUE(ui::dialogItem(editor.dialog(), 210)->isVisible());
    whenModal("DGetTag", [](QDialog* d) {
        auto* box = qobject_cast<QComboBox*>(ui::dialogItem(d, 200));
        EXPECT_TRUE(box->isEnabled());
        box->setCurrentText("CONTACT_ID");
        click(d, 1);
    });
    click(editor.dialog(), 210);
    setFileDialogs(old);
    EXPECT_EQ(chosen.asked.title, "Index Key Expression");
    EXPECT_EQ(chosen.asked.initialDirectory, "/reports");
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(ui::dialogItem(editor.dialog(), 202))->toPlainText(), "contact_id");
}

TEST(KeyExpression, NoButtonWithoutIndexFiles) {
    useSourceTemplates();
    CalcModel m;  // its fields come from no table files
    EditorSettings settings;
    CalcDefinition definition(m.model, EditorMode::Calculation);
    CalcEditorDialog editor(nullptr, definition, EditorMode::Calculation, settings, m.model);
    ASSERT_NE(editor.dialog(), nullptr);
    editor.dialog()->show();
    EXPECT_FALSE(ui::dialogItem(editor.dialog(), 210)->isVisible());
}

}  // namespace
}  // namespace kz::fields::test
