// The Toolbars dialog with real keys and clicks: a click on a row flips
// its entry and selects it, a letter selects without flipping, Space
// flips the selected entry; Cancel keeps the choice as it was.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>

#include "dialogs/settings/toolbars_dialog.h"
#include "dialogs_test_support.h"

namespace kz::settings {
namespace {

using fields::test::whenModal;

QListWidget* listOf(QDialog* d) { return qobject_cast<QListWidget*>(ui::dialogItem(d, 200)); }

TEST(ToolbarsDialog, RowsFlipByClickAndSpaceAndLettersOnlySelect) {
    fields::test::useSourceTemplates();
    ToolbarChoice choice;
    whenModal("DToolBar", [](QDialog* d) {
        QListWidget* list = listOf(d);
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(1)->text(), "Formatting");
        EXPECT_EQ(list->currentRow(), 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        EXPECT_EQ(list->currentRow(), 1);
        EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
        QTest::keyClick(list, Qt::Key_S);
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
        QTest::keyClick(list, Qt::Key_Space);
        EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
        QTest::keyClick(list, Qt::Key_F);
        EXPECT_EQ(list->currentRow(), 1);
        EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
        qobject_cast<QCheckBox*>(ui::dialogItem(d, 201))->click();
        QTest::keyClick(d, Qt::Key_Return);
    });
    ASSERT_TRUE(runToolbarsDialog(nullptr, choice));
    EXPECT_EQ(choice, (ToolbarChoice{false, false, false}));

    whenModal("DToolBar", [](QDialog* d) {
        QTest::keyClick(listOf(d), Qt::Key_Space);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(runToolbarsDialog(nullptr, choice));
    EXPECT_EQ(choice, (ToolbarChoice{false, false, false}));
}

}  // namespace
}  // namespace kz::settings
