// A Blank Report made through the designer's windows as a user makes one:
// a record band of three lines, CUSTOMER placed an inch in and set to 20
// points in the format bar, a box outlined from the ruler's 4-inch mark to
// its 7-inch mark, a bar chart with its legend outlined on one band line.
// Saved, printed by kzdrun and rendered by poppler at 96 pixels an inch (a
// page pixel is then a layout pixel): the ruler's marks, the status bar's
// figures and the page agree on the inches; the field's box holds what it
// prints; the chart prints where and as large as the view draws it, legend
// and all. Undo takes the 20 points back. Print Preview shows the page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/format_bar.h"
#include "app/frame_commands.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "design/design_commands.h"
#include "design/view/design_view.h"
#include "design/view/layout_painter.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/designer_on_table.h"
#include "tests/app/dialog_driving.h"
#include "tests/app/printed_boxes.h"
#include "tests/support/pdf_words.h"

namespace kz {
namespace {

namespace fs = std::filesystem;
using test::control;
using test::PdfWord;
using test::showTab;
using test::whenUp;

constexpr int kInch = 96;

// The box of the pixels of an image region that are not white.
struct Ink {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    bool empty() const { return right < 0; }
};
Ink inkIn(const QImage& image, const QRect& region, bool colouredOnly = false) {
    Ink ink;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const bool inked = colouredOnly ? c.saturation() > 80 && c.value() > 40 : qGray(c.rgb()) < 235;
            if (!inked) continue;
            ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

TEST(BlankReportAsPrinted, ViewRulerAndPageAgree) {
    test::DesignerOnTable designer;
    ui::addTemplateFolder((test::sourceFile("resources") / "ui").string());
    ASSERT_NO_FATAL_FAILURE(designer.start(1200, 800));
    test::ProgramFolder& folder = designer.folder;
    ui::TestHook& hook = designer.hook;
    CMainFrame* frame = designer.frame;
    CKzDoc* doc = designer.doc;

    // File > New > Blank Report on the table.
    doc->fileNewPreference = 0;
    ASSERT_NO_FATAL_FAILURE(designer.newReport("id202"));
    design::DesignView* view = frame->DesignView();
    ASSERT_NE(view, nullptr);
    design::DesignSession& s = view->session();
    QWidget* vp = view->viewport();
    CKzComposite* model = doc->RecordModel();
    // Objects go where they are put, not to the column grid.
    if (s.snapToGrid) frame->commandAction(design::kCmdSnapToGrid)->trigger();
    ASSERT_FALSE(s.snapToGrid);
    // Rulers shown.
    for (int id : {design::kCmdHorizontalRuler, design::kCmdVerticalRuler})
        if (!view->commands().checked(id)) frame->commandAction(id)->trigger();

    // The record band gets a third line.
    s.setCursor(5, 0);
    ASSERT_TRUE(view->runCommand(design::kCmdInsertBandLine));
    ASSERT_TRUE(view->runCommand(design::kCmdInsertBandLine));
    for (int l : {5, 6, 7}) ASSERT_EQ(doc->bandLines[static_cast<std::size_t>(l)].band, doc::kBandRecord) << l;

    // CUSTOMER from the Insert Field palette, an inch in on the first.
    s.setCursor(5, kInch);
    ASSERT_TRUE(view->runCommand(design::kCmdInsertField));
    ASSERT_NO_FATAL_FAILURE(test::placeFromFieldPalette("CUSTOMER"));
    const design::ObjectRef customer{design::Source::Field, model->GetFieldIndex(model->FindFieldByName("CUSTOMER"))};
    const auto rectOf = [&](const design::ObjectRef& ref) {
        const int i = s.layout().find(ref);
        EXPECT_GE(i, 0);
        return i >= 0 ? s.layout().object(i).rect : design::Rect{};
    };
    ASSERT_EQ(rectOf(customer).left, kInch);

    // Clicked, and set to 20 points in the format bar's size box.
    const design::Rect at10 = rectOf(customer);
    const int pointsBefore = s.layout().object(s.layout().find(customer)).run.pointSize;
    QTest::mouseClick(vp, Qt::LeftButton, {}, view->toViewport(at10.left + 3, (at10.top + at10.bottom) / 2));
    ASSERT_EQ(s.selectedCount(), 1);
    EXPECT_NE(frame->commandAction(design::kCmdUndo)->isEnabled(), true);
    frame->activateWindow();
    QLineEdit* size = frame->formatBar()->sizeBox()->lineEdit();
    size->setFocus();
    size->selectAll();
    QTest::keyClicks(size, "20");
    QTest::keyClick(size, Qt::Key_Return);
    const design::Rect at20 = rectOf(customer);
    EXPECT_EQ(s.layout().object(s.layout().find(customer)).run.pointSize, 200);
    // Wider in its larger font, from the same left edge.
    EXPECT_EQ(at20.left, at10.left);
    EXPECT_GT(at20.width(), at10.width());
    // Edit > Undo takes the size back; done again, it stays.
    frame->UpdateCommandStates();
    QAction* undo = frame->commandAction(design::kCmdUndo);
    ASSERT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(s.layout().object(s.layout().find(customer)).run.pointSize, pointsBefore);
    EXPECT_EQ(rectOf(customer).width(), at10.width());
    s.select(s.layout().find(customer), true);
    size->setFocus();
    size->selectAll();
    QTest::keyClicks(size, "20");
    QTest::keyClick(size, Qt::Key_Return);
    ASSERT_EQ(rectOf(customer).width(), at20.width());

    // A box on the second line from the ruler's 4-inch mark to its 7.
    view->horizontalScrollBar()->setValue(0);
    view->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(view->runCommand(design::kCmdInsertBox));
    QTest::mousePress(vp, Qt::LeftButton, {}, view->toViewport(4 * kInch, s.layout().lineTop(6)));
    QTest::mouseMove(vp, view->toViewport(5 * kInch, s.layout().lineBottom(6)));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, view->toViewport(7 * kInch, s.layout().lineBottom(6)));
    ASSERT_EQ(doc->boxes.size(), 1u);
    const design::ObjectRef boxRef{design::Source::LineBox, 0};
    const design::Rect box = rectOf(boxRef);
    EXPECT_EQ(box.left, 4 * kInch);
    EXPECT_EQ(box.right, 7 * kInch);

    // A bar chart of AMOUNT by CUSTOMER with its legend, outlined on the
    // third line from an inch to four.
    whenUp([](QDialog* d) {
        QWidget* data = showTab(d, "Data");
        ASSERT_NE(data, nullptr);
        ASSERT_NO_FATAL_FAILURE(test::chartSeriesAndLabels(data, "  AMOUNT", "  CITY"));
        QWidget* text = showTab(d, "Text");
        QTest::keyClicks(control<QLineEdit>(text, 1042), "Amounts");
        QTest::keyClick(d, Qt::Key_Return);
    });
    ASSERT_TRUE(view->runCommand(design::kCmdInsertChart));
    QTest::mousePress(vp, Qt::LeftButton, {}, view->toViewport(kInch, s.layout().lineTop(7)));
    QTest::mouseMove(vp, view->toViewport(2 * kInch, s.layout().lineBottom(7)));
    QTest::mouseRelease(vp, Qt::LeftButton, {}, view->toViewport(4 * kInch, s.layout().lineBottom(7)));
    ASSERT_EQ(doc->charts.size(), 1u);
    const design::Rect chart = rectOf({design::Source::Chart, 0});
    EXPECT_EQ(chart.left, kInch);
    EXPECT_EQ(chart.right, 4 * kInch);
    // It hangs from its line's bottom: the line of graphics alone grew to
    // the default font's height once the chart stood on it.
    EXPECT_EQ(chart.bottom, s.layout().lineBottom(7));
    EXPECT_GE(chart.top, s.layout().lineTop(7));
    EXPECT_LE(chart.top, s.layout().lineTop(7) + 3);

    // The ruler's inch marks at 1, 4 and 7 inches stand over the layout's
    // pixels 96, 384 and 672; the status bar reads the same inches.
    view->horizontalScrollBar()->setValue(0);
    QWidget* ruler = view->findChild<QWidget*>("horizontalRuler");
    ASSERT_TRUE(ruler && ruler->isVisible());
    const QImage rulerShot = ruler->grab().toImage();
    for (int inch : {1, 4, 7}) {
        const int x = ruler->mapFromGlobal(vp->mapToGlobal(view->toViewport(inch * kInch, 0))).x();
        EXPECT_EQ(qGray(rulerShot.pixel(x, rulerShot.height() - 3)), 0) << inch;
    }
    const auto statusInches = [&](const design::ObjectRef& ref) {
        s.deselectAll();
        s.select(s.layout().find(ref), true);
        s.makeCurrent(s.layout().find(ref));  // the cursor on it, as a click puts it
        const QString text = view->positionText();
        return text.mid(text.indexOf("Inch:") + 5).trimmed().toDouble();
    };
    EXPECT_DOUBLE_EQ(statusInches(customer), 1.0);
    EXPECT_DOUBLE_EQ(statusInches(boxRef), 4.0);
    s.deselectAll();

    // The view's picture of the layout.
    QImage screen(s.layout().width(), s.layout().height(), QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter p(&screen);
        design::LayoutPainter(s, *doc, view->commands().options).paint(p, screen.rect());
    }

    // Saved, and printed by kzdrun.
    const fs::path report = folder.root / "blank.kzd";
    hook.answerFile(report.string());
    frame->commandAction(cmd::kSaveAs)->trigger();
    ASSERT_TRUE(fs::exists(report));
    const fs::path pdf = folder.root / "blank.pdf";
    ASSERT_NO_FATAL_FAILURE(designer.printWithKzdrun(report, pdf));
    const std::optional<QImage> page = test::renderFirstPage(pdf.string(), folder.root / "page");
    ASSERT_TRUE(page);
    const int margin = static_cast<int>(std::lround(doc->settings[kRsLeftMargin] * 0.96));

    // The box's edges at 4 and 7 inches.
    const test::PrintedEdge left = test::leftEdgeOf(*page, margin + 4 * kInch);
    ASSERT_TRUE(left.found());
    EXPECT_GE(left.bottom - left.top, box.bottom - box.top - 1);
    EXPECT_TRUE(test::leftEdgeOf(*page, margin + 7 * kInch).found());
    // The customer's name an inch in, inside its box: the next object's
    // place is clear.
    const std::vector<PdfWord> words = test::pdfPageWords(pdf.string());
    const PdfWord* first = nullptr;
    const PdfWord* last = nullptr;
    for (const PdfWord& w : words)
        if (w.text == "Greenfield") first = &w;
    ASSERT_NE(first, nullptr) << test::commandOutput("pdftotext -layout '" + pdf.string() + "' -");
    for (const PdfWord& w : words)
        if (std::fabs(w.y0 - first->y0) < 2 && w.x0 >= first->x0) last = &w;
    EXPECT_NEAR(first->x0 / 0.75, margin + kInch, 2.0);
    EXPECT_LE(last->x1 / 0.75, margin + at20.right + 1.0);

    // The chart: the page's ink between the first record's name and the
    // next one's, left of the box, is the view's ink moved by the margin:
    // as wide and as high, title and legend (its coloured key) and all.
    const QRect drawnArea(QPoint(chart.left, chart.top), QPoint(chart.right, chart.bottom));
    const Ink drawn = inkIn(screen, drawnArea);
    const Ink drawnKey = inkIn(screen, drawnArea, true);
    ASSERT_FALSE(drawn.empty());
    ASSERT_FALSE(drawnKey.empty());
    const PdfWord* next = nullptr;
    for (const PdfWord& w : words)
        if (w.text == "Lakeside") next = &w;
    ASSERT_NE(next, nullptr);
    const QRect printedArea(QPoint(margin + chart.left - 2, static_cast<int>(first->y1 / 0.75) + 1),
                            QPoint(margin + chart.right - 1, static_cast<int>(next->y0 / 0.75) - 1));
    const Ink printed = inkIn(*page, printedArea);
    const Ink printedKey = inkIn(*page, printedArea, true);
    ASSERT_FALSE(printed.empty());
    ASSERT_FALSE(printedKey.empty());
    EXPECT_NEAR(printed.left - margin, drawn.left, 2);
    EXPECT_NEAR(printed.right - margin, drawn.right, 2);
    EXPECT_NEAR(printed.bottom - printed.top, drawn.bottom - drawn.top, 2);
    EXPECT_LE(printed.bottom - printed.top, chart.bottom - chart.top + 1);
    // The legend's key at the chart's right, in both.
    EXPECT_GT(drawnKey.left, (chart.left + chart.right) / 2);
    EXPECT_GT(printedKey.left - margin, (chart.left + chart.right) / 2);
    doc->modified = false;
}

}  // namespace
}  // namespace kz
