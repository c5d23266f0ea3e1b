#include "dialogs/fields/total_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "calc_fixture.h"
#include "dialogs/fields/total_definition.h"
#include "dialogs_test_support.h"
#include "document/kz_doc.h"
#include "platform/ui/text.h"

namespace kz::fields::test {
namespace {

template <class T>
T* item(QDialog* d, int id) {
    return qobject_cast<T*>(ui::dialogItem(d, id));
}

std::vector<std::string> rows(QListWidget* list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count(); ++i) out.push_back(ui::fromQt(list->item(i)->text()));
    return out;
}

class TotalDialogTest : public ::testing::Test {
protected:
    void SetUp() override { useSourceTemplates(); }
    CalcModel m;
    CKzDoc doc;
    EditorSettings settings;
};

TEST_F(TotalDialogTest, ANewSumResetByGroupIsMadeFromTheControls) {
    doc.groups[0].field = m.name;
    whenModal("DFldTot", [&](QDialog* d) {
        EXPECT_EQ(ui::fromQt(d->windowTitle()), "New Total");
        QTest::keyClicks(item<QLineEdit>(d, 205), "SUMQ");
        auto* sum = item<QRadioButton>(d, 208);
        QTest::mouseClick(sum, Qt::LeftButton, {}, QPoint(6, sum->height() / 2));
        auto* fields = item<QListWidget>(d, 200);
        // Sum offers only numeric and logical fields.
        EXPECT_EQ(rows(fields), (std::vector<std::string>{"CUST...", "  AMOUNT", "ORD...", "  QTY"}));
        fields->setCurrentRow(3);
        auto* reset = item<QListWidget>(d, 201);
        EXPECT_EQ(rows(reset)[0], "Grand total");
        EXPECT_EQ(rows(reset)[1], "Page total");
        EXPECT_EQ(rows(reset)[2], "1) NAME");
        reset->setCurrentRow(1);
        EXPECT_FALSE(item<QWidget>(d, 204)->isEnabled());  // a page total always runs
        reset->setCurrentRow(2);
        EXPECT_TRUE(item<QWidget>(d, 204)->isEnabled());
        click(d, 1);
    });
    FieldEntry* made = nullptr;
    ASSERT_EQ(runTotalDialog(nullptr, doc, m.model, settings, nullptr, nullptr, &made), 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name, "SUMQ");
    EXPECT_EQ(made->totalKind, kSum);
    EXPECT_EQ(made->totalLevel, 0);
    EXPECT_EQ(made->sourceIndex, m.qty);
    EXPECT_EQ(made->evalLevel, kAccumulateAutomatic);
    EXPECT_TRUE(doc.modified);
}

TEST_F(TotalDialogTest, CancelAfterSwitchingToPreprocessedLeavesTheTotalRunning) {
    const int total = m.addTotal("SUMQ", m.qty);
    whenModal("DFldTot", [&](QDialog* d) {
        EXPECT_EQ(ui::fromQt(d->windowTitle()), "Edit Total");
        EXPECT_EQ(ui::fromQt(item<QLineEdit>(d, 205)->text()), "SUMQ");
        EXPECT_TRUE(item<QRadioButton>(d, 208)->isChecked());
        EXPECT_EQ(item<QListWidget>(d, 200)->currentItem()->text(), "  QTY");
        item<QRadioButton>(d, 204)->setChecked(true);
        click(d, 2);
    });
    EXPECT_EQ(runTotalDialog(nullptr, doc, m.model, settings, m.model.GetFieldEntry(total), nullptr), 0);
    EXPECT_EQ(m.model.GetFieldEntry(total)->kindFlags & kKfPreTotal, 0);
    EXPECT_FALSE(doc.modified);
}

}  // namespace
}  // namespace kz::fields::test
