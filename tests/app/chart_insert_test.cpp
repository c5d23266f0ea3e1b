// Insert > Chart in the designer over the sample report, as a user does it:
// the chart outlined on the summary with the mouse, AMOUNT dragged onto the
// series, CITY chosen for the categories, duplicates combined, a title
// typed; the report saved, opened again and printed to a PDF, where the
// bars stand as high as the city totals the report prints beside them and
// the title is in the text.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

#include "app/designer_print.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "chart/chart_check.h"
#include "chart/chart_picture.h"
#include "design/design_commands.h"
#include "design/view/design_view.h"
#include "document/kz_doc.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/app/dialog_driving.h"
#include "tests/support/test_support.h"

namespace {

using kz::test::control;
using kz::test::showTab;
using kz::test::whenUp;

namespace fs = std::filesystem;

// The tallest run of a colour in any column of the image.
int tallestRun(const QImage& page, QRgb colour) {
    int best = 0;
    for (int x = 0; x < page.width(); ++x) {
        int run = 0;
        for (int y = 0; y < page.height(); ++y) {
            run = (page.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
}

TEST(ChartInsert, ABarChartOnTheSummaryShowsTheCityTotals) {
    kz::test::ProgramFolder folder;
    kz::ui::TestHook hook;
    kz::ui::addTemplateFolder((kz::test::sourceFile("resources") / "ui").string());
    fs::path report;
    ASSERT_NO_FATAL_FAILURE(kz::test::makeSampleOrdersReport(folder.root.path(), report));
    auto app = std::make_unique<kz::CKzApp>(kz::ProgramKind{}, folder.binFolder());
    ASSERT_TRUE(app->InitInstance({"/G"}));
    kz::CMainFrame* frame = app->mainFrame();
    kz::CKzDoc* doc = app->document();
    ASSERT_EQ(doc->OpenReportFile(report), kz::Outcome::Done);
    frame->ReportChanged();
    frame->resize(1200, 900);
    kz::design::DesignView* view = frame->DesignView();
    ASSERT_NE(view, nullptr);

    // The summary's line, and the outline from its top down and across.
    const kz::design::DesignLayout& layout = view->session().layout();
    int summary = -1;
    for (int i = 0; i <= layout.run().lastLine; ++i)
        if (layout.run().lines[static_cast<std::size_t>(i)].band == kz::chart::kBandSummary) summary = i;
    ASSERT_GE(summary, 0);
    const QPoint origin = view->toLayout(QPoint(0, 0));
    const QPoint from = QPoint(40, layout.lineTop(summary) + 2) - origin;
    const QPoint to = from + QPoint(400, 240);
    QAction* insert = frame->commandAction(kz::design::kCmdInsertChart);
    ASSERT_TRUE(insert && insert->isEnabled());
    insert->trigger();
    whenUp([](QDialog* d) {
        QWidget* data = showTab(d, "Data");
        ASSERT_NE(data, nullptr);
        ASSERT_NO_FATAL_FAILURE(kz::test::chartSeriesAndLabels(data, "  AMOUNT", "  CITY"));
        auto* combine = control<QCheckBox>(data, 1085);
        QTest::mouseClick(combine, Qt::LeftButton, {}, QPoint(6, combine->height() / 2));
        ASSERT_TRUE(combine->isChecked());
        QWidget* text = showTab(d, "Text");
        QTest::keyClicks(control<QLineEdit>(text, 1042), "Amount by city");
        QTest::keyClick(d, Qt::Key_Return);
    });
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(view->viewport(), from + QPoint(200, 100));
    QTest::mouseMove(view->viewport(), to);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, to);
    ASSERT_EQ(doc->charts.size(), 1u);
    // The new chart is the current object, the edit cursor on its line and
    // the status bar naming its band.
    const int current = view->session().current();
    ASSERT_GE(current, 0);
    EXPECT_EQ(view->session().layout().object(current).ref.source, kz::design::Source::Chart);
    EXPECT_EQ(view->session().cursor().line, summary);
    EXPECT_EQ(frame->statusPaneText(0).toStdString(), "Chart (Summary)");
    // The band lines reach down to the chart's bottom edge.
    const int bottomLine = view->session().layout().lineAtY(to.y() + origin.y());
    EXPECT_GT(bottomLine, summary);
    EXPECT_EQ(doc->lastBandLine, bottomLine);
    ASSERT_EQ(doc->SaveReportFile(report), kz::Outcome::Done);

    // Opened again and printed.
    doc->charts.clear();
    ASSERT_EQ(doc->OpenReportFile(report), kz::Outcome::Done);
    ASSERT_EQ(doc->charts.size(), 1u);
    const std::string pdf = (folder.root / "out.pdf").string();
    doc->content.page.words[kz::kRsOutputKind] = 2;
    doc->content.page.outputFile = pdf;
    doc->content.printer = kz::doc::Printer{"K&Z PDF Export", "", "FILE:"};
    hook.clear();
    const bool printed = kz::designerPrintReport(*doc, false);
    for (const auto& w : hook.shown()) ADD_FAILURE() << w.name << ": " << w.text;
    ASSERT_TRUE(printed);
    const std::string text = kz::test::commandOutput("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("Amount by city"), std::string::npos) << text;

    // The city totals as the report prints them, in city order.
    std::vector<double> totals;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("City total") == std::string::npos) continue;
        std::istringstream words(line.substr(line.find("City total") + 10));
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        ASSERT_FALSE(w.empty());
        std::string number = w.back();
        number.erase(std::remove(number.begin(), number.end(), ','), number.end());
        totals.push_back(std::stod(number));
    }
    ASSERT_EQ(totals.size(), 4u) << text;

    const fs::path png = folder.root / "page";
    kz::test::commandOutput("pdftoppm -r 150 -png '" + pdf + "' '" + png.string() + "'");
    std::vector<fs::path> pages;
    for (const auto& e : fs::directory_iterator(folder.root.path()))
        if (e.path().extension() == ".png") pages.push_back(e.path());
    std::sort(pages.begin(), pages.end());
    ASSERT_FALSE(pages.empty());
    QImage page(QString::fromStdString(pages.back().string()));
    ASSERT_FALSE(page.isNull());
    // One series: each city's bar in the next report colour.
    const double top = *std::max_element(totals.begin(), totals.end());
    std::vector<int> heights;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t c = kz::chart::reportColour(1 + i);
        heights.push_back(tallestRun(page, qRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF)));
    }
    const int highest = *std::max_element(heights.begin(), heights.end());
    ASSERT_GT(highest, 50);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(static_cast<double>(heights[static_cast<std::size_t>(i)]) / highest,
                    totals[static_cast<std::size_t>(i)] / top, 0.02)
            << "city " << i;
    doc->modified = false;
}

}  // namespace
