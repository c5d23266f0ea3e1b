// A report laid out by hand in the design view, offscreen with real keys
// and mouse: a text typed on the page header and changed in place, a box
// and a line drawn, the text duplicated with the keys, a field placed from
// the Insert Field palette, two records across and then a label stock set
// in Record Layout. Saved, opened again and compared; printed to PDF, the
// typed text and the box are found where the layout put them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <functional>

#include "app/designer_print.h"
#include "app/format_dialogs.h"
#include "app/layout_dialogs.h"
#include "design/view/design_view.h"
#include "design/view/text_typing.h"
#include "document/label_stocks.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "tests/app/dialog_driving.h"
#include "tests/app/saved_city_report.h"
#include "tests/support/pdf_words.h"

namespace kz {
namespace {

using test::commandOutput;
using test::PdfWord;
using test::whenUp;

QPoint centreOf(const design::DesignView& view, const design::Rect& r) {
    return view.toViewport((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

TEST(LayoutObjects, LaidOutByHandSavedReopenedAndPrinted) {
    test::TempDir dir;
    ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });
    doc::setLabelsFilePath((test::sourceFile("resources") / "labels" / "kzlabels.ini").string());
    SavedCityReport report;
    report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 9, 2}}),
                {"Oslo      1234.50", "Rome       -98.25"});
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    FormatDialogs format(nullptr);
    LayoutDialogs dialogs(nullptr, format);
    auto view = std::make_unique<design::DesignView>(doc, nullptr, dialogs);
    dialogs.view = view.get();
    view->resize(1100, 600);
    view->show();
    view->setFocus();
    design::DesignSession& s = view->session();
    ASSERT_TRUE(s.isOpen());
    const int w = s.layout().columnWidth();
    const std::size_t texts = doc.textObjects.size();

    // Typed on the page header at column 40, then changed in place.
    s.setCursor(0, 40 * w);
    QTest::keyClick(view.get(), 'N');
    ASSERT_TRUE(view->typing().isOpen());
    QTest::keyClicks(view->typing().editor(), "ote");
    QTest::keyClick(view->typing().editor(), Qt::Key_Return);
    ASSERT_EQ(doc.textObjects.size(), texts + 1);
    s.setCursor(0, 40 * w);
    QTest::keyClick(view.get(), Qt::Key_F2);
    ASSERT_TRUE(view->typing().isOpen());
    view->typing().editor()->selectAll();
    QTest::keyClicks(view->typing().editor(), "Checked");
    QTest::keyClick(view->typing().editor(), Qt::Key_Return);
    ASSERT_EQ(doc.textObjects.back().text, "Checked");

    // A box and a line drawn with the mouse on the same line.
    const int top = s.layout().lineTop(0), bottom = s.layout().lineBottom(0);
    ASSERT_TRUE(view->runCommand(design::kCmdInsertBox));
    QWidget* vp = view->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, view->toViewport(60 * w, top + 1));
    QTest::mouseMove(vp, view->toViewport(65 * w, bottom - 2));
    QTest::mouseMove(vp, view->toViewport(70 * w, bottom - 1));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, view->toViewport(70 * w, bottom - 1));
    ASSERT_TRUE(view->runCommand(design::kCmdInsertLine));
    QTest::mousePress(vp, Qt::LeftButton, {}, view->toViewport(75 * w, top + 4));
    QTest::mouseMove(vp, view->toViewport(80 * w, top + 4));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, view->toViewport(90 * w, top + 4));
    ASSERT_EQ(doc.boxes.size(), 2u);
    const design::Rect box = s.layout().object(s.layout().find({design::Source::LineBox, 0})).rect;

    // The text duplicated ten columns to the right with the keys.
    const int text = s.layout().find({design::Source::Text, static_cast<int>(texts)});
    ASSERT_GE(text, 0);
    const design::Rect textRect = s.layout().object(text).rect;
    QTest::mouseClick(vp, Qt::LeftButton, {}, centreOf(*view, textRect));
    ASSERT_TRUE(s.isSelected(s.layout().find({design::Source::Text, static_cast<int>(texts)})));
    ASSERT_TRUE(view->runCommand(design::kCmdDuplicateFields));
    QTest::keyClick(view.get(), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_EQ(doc.textObjects.size(), texts + 2);
    EXPECT_EQ(doc.textObjects.back().text, "Checked");

    // CITY again from the palette, on the record line at column 30.
    int recordLine = -1;
    for (const design::DesignObject& o : s.layout().objects())
        if (o.run.kind == run::ObjectKind::Field && recordLine < 0) recordLine = o.run.line;
    ASSERT_GE(recordLine, 0);
    s.setCursor(recordLine, 30 * w);
    ASSERT_TRUE(view->runCommand(design::kCmdInsertField));
    QDialog* palette = dialogs.palette()->dialog();
    auto* list = qobject_cast<QListWidget*>(ui::dialogItem(palette, 400));
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().contains("CITY")) list->setCurrentRow(i);
    const std::size_t entries = report.model.fields.size();
    QTest::mouseClick(qobject_cast<QPushButton*>(ui::dialogItem(palette, 1)), Qt::LeftButton);
    ASSERT_EQ(report.model.fields.size(), entries + 1);
    palette->hide();

    // Two records across, then a label stock.
    whenUp([](QDialog* d) {
        qobject_cast<QSpinBox*>(ui::dialogItem(d, 203))->setValue(2);
        qobject_cast<QLineEdit*>(ui::dialogItem(d, 205))->setText("3.50");
        QTest::mouseClick(qobject_cast<QPushButton*>(ui::dialogItem(d, 1)), Qt::LeftButton);
    });
    ASSERT_TRUE(view->runCommand(design::kCmdRecordLayout));
    EXPECT_EQ(doc.settings[kRsRecordsAcrossMinus1], 1);
    whenUp([](QDialog* d) {
        qobject_cast<QComboBox*>(ui::dialogItem(d, 220))->setCurrentIndex(1);
        QTest::mouseClick(qobject_cast<QPushButton*>(ui::dialogItem(d, 1)), Qt::LeftButton);
    });
    ASSERT_TRUE(view->runCommand(design::kCmdRecordLayout));
    const std::string stock = doc.labelStockName;
    ASSERT_FALSE(stock.empty());
    const ReportSettings settings = doc.settings;
    dialogs.view = nullptr;
    view.reset();

    // Saved and opened again: what was laid out is there.
    ASSERT_EQ(doc.SaveReportFile(dir / "city.kzd"), Outcome::Done);
    CKzComposite model;
    CKzDoc again;
    XbaseTables::attach(model);
    again.SetRecordModel(&model, nullptr);
    ASSERT_EQ(again.OpenReportFile(dir / "city.kzd"), Outcome::Done);
    expr::exprState(model);
    again.reportOpen = true;
    ASSERT_EQ(again.textObjects.size(), texts + 2);
    EXPECT_EQ(again.textObjects[texts].text, "Checked");
    EXPECT_EQ(again.textObjects[texts + 1].text, "Checked");
    EXPECT_EQ(again.textObjects[texts + 1].layout.left, again.textObjects[texts].layout.left + 10 * w);
    ASSERT_EQ(again.boxes.size(), 2u);
    EXPECT_EQ(again.boxes[0].left, doc.boxes[0].left);
    EXPECT_EQ(again.boxes[0].width, doc.boxes[0].width);
    // The stock's measures are the report's; its name is no part of the file.
    EXPECT_EQ(again.settings.word, settings.word);
    EXPECT_EQ(model.fields.size(), entries + 1);

    // Printed: the text where it was typed, the box at its left edge.
    again.pageDriver = pageDriver();
    again.content.printer = doc::Printer{"K&Z PDF Export", "", "FILE:"};
    const std::string pdf = (dir / "out.pdf").string();
    again.content.page.words[kRsOutputKind] = 2;
    again.content.page.outputFile = pdf;
    ASSERT_TRUE(designerPrintReport(again, false));
    const double left = again.settings[kRsLeftMargin] * 0.72;  // hundredths of an inch to points
    std::vector<PdfWord> checked;
    for (const PdfWord& word : test::pdfPageWords(pdf))
        if (word.text == "Checked") checked.push_back(word);
    ASSERT_EQ(checked.size(), 2u) << commandOutput("pdftotext -layout '" + pdf + "' -");
    EXPECT_NEAR(checked[0].x0, left + textRect.left * 0.75, 2.0);
    EXPECT_NEAR(checked[1].x0, left + (textRect.left + 10 * w) * 0.75, 2.0);

    // At 96 pixels an inch the page's pixels are the layout's: the box's
    // left edge is a dark column beside the text's line.
    const std::string base = (dir / "page").string();
    commandOutput("pdftoppm -r 96 -f 1 -l 1 -singlefile '" + pdf + "' '" + base + "'");
    const QImage page = QImage(QString::fromStdString(base + ".ppm")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(page.isNull());
    const int edge = static_cast<int>(std::lround(left / 0.75)) + box.left;
    const int middle = static_cast<int>((checked[0].y0 + checked[0].y1) / 2 / 0.75);
    int dark = 0;
    for (int x = edge - 1; x <= edge + 1; ++x)
        if (qGray(page.pixel(x, middle)) < 128) ++dark;
    EXPECT_GT(dark, 0) << "no box edge at x " << edge << ", y " << middle;
    // And nothing dark just left of it, where nothing was laid out.
    EXPECT_GT(qGray(page.pixel(edge - 6, middle)), 200);
}

}  // namespace
}  // namespace kz
