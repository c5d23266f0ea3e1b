// The field picker ("DQSelFld") with real clicks: only character, memo and
// time fields are listed; OK takes a field line only, Cancel none.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "calc_fixture.h"
#include "dialogs/layout/field_picker.h"
#include "dialogs_test_support.h"

namespace kz::layout {
namespace {

TEST(FieldPicker, ListsTextFieldsAndTakesOnlyAFieldLine) {
    fields::test::useSourceTemplates();
    fields::test::CalcModel cm;
    int nameLine = -1;
    fields::test::whenModal("DQSelFld", [&](QDialog* d) {
        auto* list = qobject_cast<QListWidget*>(ui::dialogItem(d, 200));
        auto* ok = qobject_cast<QPushButton*>(ui::dialogItem(d, 1));
        for (int i = 0; i < list->count(); ++i) {
            const QString line = list->item(i)->text();
            EXPECT_FALSE(line.contains("AMOUNT") || line.contains("QTY")) << line.toStdString();
            if (nameLine < 0 && line.trimmed().startsWith("NAME")) nameLine = i;
        }
        ASSERT_GE(nameLine, 0);
        EXPECT_FALSE(ok->isEnabled());  // nothing chosen yet
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(nameLine)).center());
        EXPECT_TRUE(ok->isEnabled());
        fields::test::click(d, 1);
    });
    const std::optional<int> chosen = runFieldPicker(nullptr, cm.model, {});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(cm.model.GetFieldEntry(*chosen)->name, "NAME");

    fields::test::whenModal("DQSelFld", [](QDialog* d) { fields::test::click(d, 2); });
    EXPECT_FALSE(runFieldPicker(nullptr, cm.model, {}));
}

}  // namespace
}  // namespace kz::layout
