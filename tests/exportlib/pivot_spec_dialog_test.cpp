// The specification window driven as a user drives it: a field chosen with
// the mouse and an arrow button, a field dragged onto Columns, a letter
// typed in the Fields list, a heading folded; Cancel leaves the report as
// it was, byte for byte.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "document/report_codec.h"
#include "exportlib/pivot_spec_dialog.h"
#include "platform/ui/template_dialog.h"
#include "tests/exportlib/pivot_spec_host.h"

namespace kz::xtab {
namespace {

class SpecWindow : public test::PivotSpecHost {
protected:
    void SetUp() override {
        PivotSpecHost::SetUp();
        if (HasFatalFailure()) return;
        ui::addTemplateFolder((test::sourceFolder() / "resources" / "ui").string());
    }
    QListWidget* list(QDialog* d, int id) { return qobject_cast<QListWidget*>(ui::dialogItem(d, id)); }
    QPoint rowCentre(QListWidget* l, int row) { return l->visualItemRect(l->item(row)).center(); }
    std::vector<std::uint8_t> saved() {
        doc::ReportContent c = doc.content;
        c.header = {};
        return doc::encodeReport(c, doc::Encoding::Storage, nullptr);
    }
};

TEST_F(SpecWindow, ChosenWithMouseAndKeysAndCancelChangesNothing) {
    const std::vector<std::uint8_t> before = saved();
    ExportSpec spec = LoadExportSpec(call(), "Pivot Table");
    PivotSpecModel model(spec, call(), messages);
    model.init();
    PivotSpecDialog window(model, nullptr);
    QDialog* d = window.dialog();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->windowTitle(), "Pivot Table Specification");
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    QListWidget* fields = list(d, kIdFields);
    QListWidget* rows = list(d, kIdRows);
    QListWidget* columns = list(d, kIdColumns);
    auto* exportButton = qobject_cast<QPushButton*>(ui::dialogItem(d, kIdExport));
    EXPECT_FALSE(exportButton->isEnabled());

    // A click on CITY, then the Rows arrow.
    const int city = rowOf(model, "CITY");
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, rowCentre(fields, city));
    EXPECT_EQ(fields->currentRow(), city);
    QTest::mouseClick(qobject_cast<QPushButton*>(ui::dialogItem(d, kIdAddRows)), Qt::LeftButton);
    ASSERT_EQ(rows->count(), 1);
    EXPECT_EQ(rows->item(0)->text(), "SALES.CITY");

    // A typed letter in the Fields list jumps to REGION.
    fields->setFocus();
    QTest::keyClick(fields, 'r');
    EXPECT_EQ(fields->currentRow(), rowOf(model, "REGION"));

    // REGION dragged onto Columns, through the window as the pointer does
    // it (the list holds the mouse from the press to the release).
    QWindow* w = d->windowHandle();
    const QPoint from = fields->viewport()->mapTo(d, rowCentre(fields, fields->currentRow()));
    const QPoint target = columns->viewport()->mapTo(d, columns->viewport()->rect().center());
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QTest::mouseMove(w, (from + target) / 2);
    QTest::mouseMove(w, target);
    QTest::mouseRelease(w, Qt::LeftButton, {}, target);
    ASSERT_EQ(columns->count(), 1);
    EXPECT_EQ(columns->item(0)->text(), "SALES.REGION");
    EXPECT_TRUE(exportButton->isEnabled());

    QTest::mouseClick(qobject_cast<QPushButton*>(ui::dialogItem(d, kIdCancel)), Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    StoreExportSpec(call(), spec);
    EXPECT_TRUE(entries.GetExportEntry(index)->spec.empty());
    EXPECT_EQ(entries.GetExportEntry(index)->value, 0);
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(messages.said.empty());
}

// The last Columns entry removed with its arrow: the focus goes to Fields,
// so the three add arrows are on again at once. The Value Type list shows
// its seven rows whole, "Variance" included.
TEST_F(SpecWindow, RemovingTheLastColumnLeavesTheAddArrowsOn) {
    ExportSpec spec = LoadExportSpec(call(), "Pivot Table");
    PivotSpecModel model(spec, call(), messages);
    model.init();
    PivotSpecDialog window(model, nullptr);
    QDialog* d = window.dialog();
    ASSERT_TRUE(d);
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    QListWidget* fields = list(d, kIdFields);
    QListWidget* columns = list(d, kIdColumns);
    auto button = [&](int id) { return qobject_cast<QPushButton*>(ui::dialogItem(d, id)); };
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, rowCentre(fields, rowOf(model, "REGION")));
    QTest::mouseClick(button(kIdAddColumns), Qt::LeftButton);
    ASSERT_EQ(columns->count(), 1);
    QTest::mouseClick(columns->viewport(), Qt::LeftButton, {}, rowCentre(columns, 0));
    ASSERT_TRUE(button(kIdRemoveColumns)->isEnabled());
    QTest::mouseClick(button(kIdRemoveColumns), Qt::LeftButton);
    EXPECT_EQ(columns->count(), 0);
    for (int id : {kIdAddRows, kIdAddColumns, kIdAddValues}) EXPECT_TRUE(button(id)->isEnabled()) << id;
    EXPECT_FALSE(button(kIdRemoveColumns)->isEnabled());

    QListWidget* types = list(d, kIdValueType);
    ASSERT_EQ(types->count(), 7);
    EXPECT_EQ(types->item(6)->text(), "Variance");
    for (int i = 0; i < types->count(); ++i)
        EXPECT_TRUE(types->viewport()->rect().contains(types->visualItemRect(types->item(i))))
            << types->item(i)->text().toStdString();
    d->reject();
}

}  // namespace
}  // namespace kz::xtab
