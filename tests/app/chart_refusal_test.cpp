// A chart the run refuses says why, wherever the report is run: a chart
// anchored on the page header or the page footer stops File > Print,
// Print Preview and kzdrun with "Chart must be edited:", the reason and
// the chart's title, never with a file-writing error while the folder is
// writable; the same chart on a group footer prints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <string>

#include "app/designer_print.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "chart/chart_check.h"
#include "design/design_layout.h"
#include "design/view/design_view.h"
#include "dialogs/chart/chart_record_edit.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

namespace fs = std::filesystem;

// The sample orders report with a page footer line of its own.
void makeOrdersWithFooter(const fs::path& folder, fs::path& report) {
    for (const char* f : {"orders.dbf", "orders.spt"}) fs::copy_file(test::sourceDir() / "samples" / f, folder / f);
    std::string script = test::readFile(folder / "orders.spt");
    script += "\n[PageFooter]\nTextField=\"End of page\",F,0.3,0\n";
    test::writeFile(folder / "orders.spt", script);
    report = folder / "orders.kzd";
    test::runKzsample(folder / "orders.spt", report);
}

// A bar chart of AMOUNT by CITY outlined over the first line of a band.
void addChart(CKzDoc& doc, const design::DesignLayout& layout, int band, const std::string& title) {
    int line = -1;
    for (int i = 0; i <= layout.lastLine() && line < 0; ++i)
        if (layout.line(i).band == band) line = i;
    ASSERT_GE(line, 0) << band;
    chartsheet::ChartRecordEdit edit(doc, chart::ChartFrame{96, layout.lineTop(line), 380, layout.lineBottom(line)},
                                     chartsheet::chartSheetSetupOf(doc, {}, layout.metrics(), false));
    ASSERT_TRUE(edit.valid());
    const CKzComposite& model = *doc.RecordModel();
    chart::CChartData& s = edit.model().settings;
    s.valueFields = {model.GetFieldIndex(model.FindFieldByName("AMOUNT"))};
    s.labelField = model.GetFieldIndex(model.FindFieldByName("CITY"));
    s.chartTitle = title;
    edit.commit();
}

std::string shownTexts(const ui::TestHook& hook) {
    std::string all;
    for (const auto& w : hook.shown()) all += w.text + "\n";
    return all;
}

struct Designer {
    test::ProgramFolder folder;
    ui::TestHook hook;
    fs::path report;
    std::unique_ptr<CKzApp> app;
    CKzDoc* doc = nullptr;
    design::DesignView* view = nullptr;
    void open() {
        ASSERT_NO_FATAL_FAILURE(makeOrdersWithFooter(folder.root.path(), report));
        app = std::make_unique<CKzApp>(ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance({"/G"}));
        doc = app->document();
        ASSERT_EQ(doc->OpenReportFile(report), Outcome::Done);
        app->mainFrame()->ReportChanged();
        view = app->mainFrame()->DesignView();
        ASSERT_NE(view, nullptr);
    }
    void printToPdf(const fs::path& pdf) {
        doc->content.page.words[kRsOutputKind] = 2;
        doc->content.page.outputFile = pdf.string();
        doc->content.printer = doc::Printer{"K&Z PDF Export", "", "FILE:"};
    }
    // kzdrun on the saved report; its exit status, the status file's text
    // in status.
    int runViewer(const fs::path& pdf, std::string& status) {
        const fs::path dir = folder.root.path();
        test::writeFile(dir / "keys.txt", "RI_REPORT=" + report.string() +
                                              "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf.string() +
                                              "\nRI_DISPERR=N\n");
        fs::remove(dir / "status.txt");
        const int rc =
            std::system(("cd '" + dir.string() + "' && QT_QPA_PLATFORM=offscreen '" +
                         (test::buildDir() / "bin" / "kzdrun").string() + "' /O'" + (dir / "status.txt").string() +
                         "' /T'" + (dir / "keys.txt").string() + "' > log.txt 2>&1")
                            .c_str());
        status = test::readFile(dir / "status.txt") + test::readFile(dir / "log.txt");
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    ~Designer() {
        if (doc) doc->modified = false;
    }
};

TEST(ChartRefusal, APageHeaderOrFooterChartSaysWhyEverywhere) {
    const std::string reason = "Cannot anchor a chart in a page header or page footer";
    for (const int band : {chart::kBandPageHeader, chart::kBandPageFooter}) {
        SCOPED_TRACE(band);
        Designer d;
        ASSERT_NO_FATAL_FAILURE(d.open());
        ASSERT_NO_FATAL_FAILURE(addChart(*d.doc, d.view->session().layout(), band, "Sales by city"));
        ASSERT_EQ(d.doc->SaveReportFile(d.report), Outcome::Done);
        const std::string refusal =
            chart::chartRefusalMessage(chart::ChartCheck::InPageHeaderOrFooter, "Sales by city");
        ASSERT_NE(refusal.find(reason), std::string::npos);

        // File > Print to a PDF in a writable folder.
        const fs::path pdf = d.folder.root / "out.pdf";
        d.printToPdf(pdf);
        d.hook.clear();
        EXPECT_FALSE(designerPrintReport(*d.doc, false));
        std::string said = shownTexts(d.hook);
        EXPECT_NE(said.find(refusal), std::string::npos) << said;
        EXPECT_EQ(said.find("Error creating or writing"), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(pdf));

        // Print Preview: the same box, and no preview left up.
        d.hook.clear();
        EXPECT_FALSE(designerPreviewReport(*d.doc));
        said = shownTexts(d.hook);
        EXPECT_NE(said.find(refusal), std::string::npos) << said;
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && w->objectName() == "Preview") << "a preview stayed up";

        // kzdrun: status 2 and the refusal as its message.
        std::string status;
        EXPECT_EQ(d.runViewer(pdf, status), 2);
        EXPECT_NE(status.find("RO_EMSG=Chart must be edited: " + reason), std::string::npos) << status;
        EXPECT_NE(status.find("Sales by city"), std::string::npos) << status;
        EXPECT_EQ(status.find("Error creating or writing"), std::string::npos) << status;
        EXPECT_FALSE(fs::exists(pdf));
    }
}

TEST(ChartRefusal, AGroupFooterChartPrints) {
    Designer d;
    ASSERT_NO_FATAL_FAILURE(d.open());
    ASSERT_NO_FATAL_FAILURE(addChart(*d.doc, d.view->session().layout(), 70, "Sales by city"));
    ASSERT_EQ(d.doc->SaveReportFile(d.report), Outcome::Done);
    const fs::path pdf = d.folder.root / "out.pdf";
    d.printToPdf(pdf);
    d.hook.clear();
    EXPECT_TRUE(designerPrintReport(*d.doc, false)) << shownTexts(d.hook);
    EXPECT_NE(test::commandOutput("pdftotext '" + pdf.string() + "' -").find("Sales by city"), std::string::npos);
    fs::remove(pdf);
    std::string status;
    EXPECT_EQ(d.runViewer(pdf, status), 0) << status;
    EXPECT_NE(test::commandOutput("pdftotext '" + pdf.string() + "' -").find("Sales by city"), std::string::npos);
}

}  // namespace
}  // namespace kz
