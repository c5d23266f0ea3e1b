// What a run shows while it prepares, offscreen: the record sort's counts
// moving in the run status dialog and its merge, the pre-processed totals
// pass and the sort of its groups, the chart pre-pass, a Cancel in each that
// stops it with no file left half-written, the Tandem build's progress
// dialog and its Cancel, and the print dialog's other run kinds: the test
// pattern prints placeholders, the specification listing prints as its text
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "app/designer_print.h"
#include "app/specification_listing.h"
#include "app/run_status_window.h"
#include "chart/chart_record.h"
#include "chart/report_chart_services.h"
#include "dialogs/data/tandem_progress_dialog.h"
#include "model/field_entry.h"
#include "model/tandem.h"
#include "run/pass/run_from_document.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "platform/ui/text.h"
#include "tests/kzpd/kzpd_support.h"
#include "tests/support/pdf_text_lines.h"
#include "viewer/document_report_service.h"
#include "viewer/print_dialog.h"
#include "xbase/tandem_build.h"

namespace kz {
namespace {

using kzpdtest::command;
using kzpdtest::pdfPages;

void clickCancel(QDialog* d) {
    if (auto* b = d ? qobject_cast<QAbstractButton*>(ui::dialogItem(d, kIdDlgCancel)) : nullptr) b->click();
}

// The private work folder in a folder of the test's own, so that what a
// run leaves there can be seen.
struct OwnWorkFolder {
    std::filesystem::path folder;
    std::string saved;
    bool had = false;
    explicit OwnWorkFolder(const std::filesystem::path& dir) : folder(dir / "run") {
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        if (const char* r = std::getenv("XDG_RUNTIME_DIR")) saved = r, had = true;
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~OwnWorkFolder() {
        if (had)
            ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    OwnWorkFolder(const OwnWorkFolder&) = delete;
    OwnWorkFolder& operator=(const OwnWorkFolder&) = delete;
    // The files in it (the work folder's own folder included).
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            if (e.is_regular_file()) out.push_back(e.path().filename().string());
        return out;
    }
};

// CITY C8, AMOUNT N8.2: n rows over as many cities (at most 10,000).
std::string cityTable(int n, int cities = 10000) {
    std::vector<std::string> rows;
    for (int i = 0; i < n; ++i) {
        char row[32];
        std::snprintf(row, sizeof row, "City%-4d%8.2f", i % cities, (i * 37 % 1000) * 1.5);
        rows.emplace_back(row);
    }
    return kzpdtest::tableOf({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}}, rows);
}

// The run status window, watched: the captions and the "Records Read:"
// values it showed; Cancel pressed once a value reached cancelAt.
struct WatchedStatus : QtRunStatusWindow {
    std::vector<std::string> captions, labels, read;
    std::vector<std::string> thirdLabels;
    // The first and second values shown, by the caption they were shown under.
    std::map<std::string, std::vector<long>> firstValues, secondValues;
    long cancelAt = -1;
    // Cancel pressed at the second question under this caption; the first
    // lasts long enough that the pass asks again at its tenth item.
    std::string cancelUnder;
    int asked = 0;
    void setCaption(const std::string& text) override {
        captions.push_back(text);
        QtRunStatusWindow::setCaption(text);
    }
    void setItem(int id, const std::string& text) override {
        if (id == viewer::kRsLabel1) labels.push_back(text);
        if (id == viewer::kRsLabel3 && !text.empty()) thirdLabels.push_back(text);
        if (id == viewer::kRsValue1 && !text.empty() && !captions.empty() && captions.back() == "Sorting")
            read.push_back(text);
        if ((id == viewer::kRsValue1 || id == viewer::kRsValue2) && !text.empty() && !captions.empty())
            (id == viewer::kRsValue1 ? firstValues : secondValues)[captions.back()].push_back(std::stol(text));
        QtRunStatusWindow::setItem(id, text);
    }
    bool cancelled() override {
        if (cancelAt >= 0 && !read.empty() && std::stol(read.back()) >= cancelAt) clickCancel(dialog());
        if (!cancelUnder.empty() && !captions.empty() && captions.back() == cancelUnder) {
            if (++asked == 1) std::this_thread::sleep_for(std::chrono::milliseconds(30));
            if (asked == 2) clickCancel(dialog());
        }
        return QtRunStatusWindow::cancelled();
    }
};

// A saved instant report over a table of cities, opened again, printing to
// a PDF through the report service with the status dialog.
struct StatusRun : ::testing::Test {
    test::TempDir dir;
    OwnWorkFolder work{dir.path()};
    kzpdtest::QuietMessages quiet;
    std::unique_ptr<kzpdtest::ReportOnModel> report;
    WatchedStatus window;
    viewer::RunStatusDialog status{window};
    std::string pdf = (dir / "cities.pdf").string();

    void open(const std::string& table, const std::function<void(CKzDoc&, CKzComposite&)>& edit = {}) {
        test::writeFile(dir / "CITY.DBF", table);
        ASSERT_NO_FATAL_FAILURE(kzpdtest::saveInstantReport(dir / "CITY.DBF", dir / "city.kzd", edit));
        report = kzpdtest::openReport(dir / "city.kzd");
        CKzDoc& doc = report->doc;
        report->model.host = &doc;  // the model reads the report's sort from it, as in the programs
        doc.reportOpen = true;
        doc.pageDriver = kzpdtest::kzpdModule();
        doc.sortFields.fill(-1);
    }
    viewer::OutputEnd print() {
        viewer::DocumentReportService service(report->doc, ".NDX");
        service.setRunStatus(&status);
        viewer::OutputRequest r;
        r.outputFile = pdf;
        r.statusWindow = true;
        return service.print(r, viewer::noPageEvents());
    }
    // The files in the test's folder.
    std::vector<std::string> inDir() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// 3,000 cities sorted by amount.
struct SortedReport : StatusRun {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(open(cityTable(3000)));
        CKzDoc& doc = report->doc;
        doc.sortFields[0] = 1;  // AMOUNT
        doc.sortDirections[0] = 1;
        // A small pool: the sort writes runs and merges them.
        report->model.settings.sortPoolSize = 20000;
    }
};

TEST_F(SortedReport, TheStatusDialogCountsTheSortAndItsMerge) {
    ASSERT_EQ(print(), viewer::OutputEnd::Done);
    ASSERT_FALSE(window.captions.empty());
    EXPECT_GT(pdfPages(pdf), 1);
    EXPECT_EQ(window.captions.front(), "Sorting");
    EXPECT_NE(std::find(window.captions.begin(), window.captions.end(), "Merging"), window.captions.end());
    EXPECT_NE(std::find(window.labels.begin(), window.labels.end(), "Merge files remaining:"), window.labels.end());
    EXPECT_EQ(window.labels.front(), "Records Read:");
    // The records read as the runs were written: rising, several of them,
    // the last at most every record.
    ASSERT_GE(window.read.size(), 4u);
    for (std::size_t i = 1; i < window.read.size(); ++i)
        EXPECT_LE(std::stol(window.read[i - 1]), std::stol(window.read[i]));
    EXPECT_GT(std::stol(window.read.back()), 1000);
    EXPECT_LE(std::stol(window.read.back()), 3000);
    // The preparation over, the dialog has gone; the sort's files too.
    EXPECT_EQ(window.dialog(), nullptr);
    EXPECT_TRUE(work.files().empty());
}

TEST_F(SortedReport, CancelStopsTheSortAndLeavesNoFile) {
    test::writeFile(pdf, "the old report");
    window.cancelAt = 1000;
    EXPECT_EQ(print(), viewer::OutputEnd::Cancelled);
    EXPECT_EQ(window.dialog(), nullptr);
    EXPECT_LT(std::stol(window.read.back()), 3000);  // stopped while reading
    EXPECT_EQ(test::readFile(pdf), "the old report");
    EXPECT_TRUE(work.files().empty());  // neither runs nor a result
    EXPECT_EQ(inDir(), (std::vector<std::string>{"CITY.DBF", "cities.pdf", "city.kzd", "run"}));

    // A new run is not refused by the cancel before it.
    window.cancelAt = -1;
    EXPECT_EQ(print(), viewer::OutputEnd::Done);
    EXPECT_GT(pdfPages(pdf), 1);
}

// The instant report's grand total of AMOUNT made a pre-processed total:
// of the report (level 255) or of the group of cities (level 0).
void preprocessTotal(CKzDoc& doc, CKzComposite& model, int level) {
    FieldEntry* total = nullptr;
    for (auto& f : model.fields)
        if (f->name == "GrSum1") total = f.get();
    ASSERT_NE(total, nullptr);
    total->kindFlags |= kKfPreTotal;
    total->totalLevel = static_cast<std::uint8_t>(level);
    if (level == 0) doc.groups[0].field = 0;  // CITY
}

int fieldNamed(const CKzComposite& model, const std::string& name) {
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->name == name) return static_cast<int>(i);
    return -1;
}

// 3,000 records of 300 cities, the cities sorted by their total, largest
// first: the records are sorted by city, the totals pass reads them, and
// the groups are sorted by their totals.
struct GroupsByTotal : StatusRun {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(open(cityTable(3000, 300), [](CKzDoc& doc, CKzComposite& model) {
            ASSERT_NO_FATAL_FAILURE(preprocessTotal(doc, model, 0));
        }));
        CKzDoc& doc = report->doc;
        doc.sortFields[0] = fieldNamed(report->model, "GrSum1");
        doc.sortDirections[0] = 0;
    }
};

TEST_F(GroupsByTotal, TheStatusDialogShowsTheTotalsPassAndTheSortOfTheGroups) {
    ASSERT_EQ(print(), viewer::OutputEnd::Done);
    EXPECT_GT(pdfPages(pdf), 1);
    auto at = [&](const char* caption) {
        return std::find(window.captions.begin(), window.captions.end(), caption) - window.captions.begin();
    };
    // In this order: the records sorted by city, totalled, the groups sorted.
    EXPECT_LT(at("Sorting"), at("Totaling"));
    EXPECT_LT(at("Totaling"), at("Sorting Totals"));
    ASSERT_LT(at("Sorting Totals"), static_cast<long>(window.captions.size()));
    EXPECT_EQ(window.thirdLabels, std::vector<std::string>{"Group totals read:"});
    // Every record read and none selected twice: the sort selected them.
    ASSERT_FALSE(window.firstValues["Sorting Totals"].empty());
    EXPECT_EQ(window.firstValues["Sorting Totals"].back(), 3000);
    for (long selected : window.secondValues["Totaling"]) EXPECT_EQ(selected, 3000);
    EXPECT_EQ(window.dialog(), nullptr);
    // What stays is the totals file and the index of its groups, kept for
    // the next run while the table does not change.
    for (const std::string& f : work.files()) EXPECT_TRUE(f.ends_with(".TOT") || f.ends_with(".GF#")) << f;
}

TEST_F(GroupsByTotal, CancelWhileTheGroupsAreSortedLeavesNoFile) {
    test::writeFile(pdf, "the old report");
    window.cancelUnder = "Sorting Totals";
    EXPECT_EQ(print(), viewer::OutputEnd::Cancelled);
    EXPECT_EQ(window.asked, 2);
    EXPECT_EQ(window.dialog(), nullptr);
    EXPECT_EQ(test::readFile(pdf), "the old report");
    EXPECT_TRUE(work.files().empty());
    EXPECT_EQ(inDir(), (std::vector<std::string>{"CITY.DBF", "cities.pdf", "city.kzd", "run"}));
}

// 20,000 records totalled for the report without a record sort: the totals
// pass reads the table itself and keeps what it read for the printing pass.
TEST_F(StatusRun, CancelWhileTotalingLeavesNoFileAndTheNextRunTotalsAgain) {
    ASSERT_NO_FATAL_FAILURE(open(cityTable(20000), [](CKzDoc& doc, CKzComposite& model) {
        ASSERT_NO_FATAL_FAILURE(preprocessTotal(doc, model, 255));
    }));
    test::writeFile(pdf, "the old report");
    window.cancelUnder = "Totaling";
    EXPECT_EQ(print(), viewer::OutputEnd::Cancelled);
    EXPECT_EQ(window.asked, 2);
    // Stopped while reading.
    ASSERT_FALSE(window.firstValues["Totaling"].empty());
    EXPECT_GT(window.firstValues["Totaling"].back(), 0);
    EXPECT_LT(window.firstValues["Totaling"].back(), 20000);
    EXPECT_EQ(window.dialog(), nullptr);
    EXPECT_EQ(test::readFile(pdf), "the old report");
    EXPECT_TRUE(work.files().empty());
    EXPECT_EQ(inDir(), (std::vector<std::string>{"CITY.DBF", "cities.pdf", "city.kzd", "run"}));

    window.cancelUnder.clear();
    window.firstValues.clear();
    ASSERT_EQ(print(), viewer::OutputEnd::Done);
    EXPECT_GT(pdfPages(pdf), 1);
    ASSERT_FALSE(window.firstValues["Totaling"].empty());
    EXPECT_EQ(window.firstValues["Totaling"].front(), 0);
}

// A bar chart of the amounts by city on the report's title: the run reads
// every record once before the title prints.
void addTitleChart(CKzDoc& doc, CKzComposite& model) {
    run::RunLayout layout;
    run::RunFields fields;
    std::string error;
    ASSERT_TRUE(run::buildRunLayout(doc, model, layout, fields, &error)) << error;
    const run::RunLine& line = layout.lines[1];  // the title's second line
    chart::ChartEntry e;
    e.bandLine = 1;
    e.frame = chart::ChartFrame{10, line.bottom - line.height + 1, 200, -1};
    e.height = line.height * 2;
    e.chart->chartType = chart::kGraphBar;
    e.chart->chartTitle = "Amounts";
    chart::ReportChartServices services(model, &layout);
    ASSERT_NE(e.chart->AddSeries(services, 0, 1, 0, 1, -1, -1, -1, 1), nullptr);
    doc.charts.push_back(doc::ChartObject{chart::writeChartRecord(e)});
}

TEST_F(StatusRun, TheChartingPassShowsItsCountsAndCancelStopsIt) {
    ASSERT_NO_FATAL_FAILURE(open(cityTable(3000, 20), addTitleChart));
    ASSERT_EQ(print(), viewer::OutputEnd::Done);
    EXPECT_GT(pdfPages(pdf), 1);
    EXPECT_NE(std::find(window.captions.begin(), window.captions.end(), "Charting Pass"), window.captions.end());
    EXPECT_EQ(window.labels.back(), "Records Read:");
    ASSERT_FALSE(window.firstValues["Charting Pass"].empty());
    EXPECT_EQ(window.firstValues["Charting Pass"].front(), 0);
    EXPECT_EQ(window.dialog(), nullptr);  // gone before the first page

    test::writeFile(pdf, "the old report");
    window.firstValues.clear();
    window.cancelUnder = "Charting Pass";
    EXPECT_EQ(print(), viewer::OutputEnd::Cancelled);
    EXPECT_EQ(window.asked, 2);
    EXPECT_LT(window.firstValues["Charting Pass"].back(), 3000);
    EXPECT_EQ(window.dialog(), nullptr);
    EXPECT_EQ(test::readFile(pdf), "the old report");
    EXPECT_TRUE(work.files().empty());
    EXPECT_EQ(inDir(), (std::vector<std::string>{"CITY.DBF", "cities.pdf", "city.kzd", "run"}));
}

// The Tandem build's own dialog: the table, the record counted, and a
// Cancel that fails the build and keeps the index built before.
struct CancellingTandem : TandemProgressDialog {
    std::uint32_t cancelAt = 0;
    std::vector<std::string> texts;
    bool recordRead(std::uint32_t current, std::uint32_t count) override {
        if (dialog()) {
            EXPECT_EQ(ui::fromQt(dialog()->windowTitle()), "Tandem Build in Progress");
            if (auto* l = qobject_cast<QLabel*>(ui::dialogItem(dialog(), 1064))) texts.push_back(ui::fromQt(l->text()));
            if (cancelAt && current >= cancelAt) clickCancel(dialog());
        }
        return TandemProgressDialog::recordRead(current, count);
    }
};

TEST(TandemProgress, CancelFailsTheBuildAndKeepsTheIndexBefore) {
    test::TempDir dir;
    OwnWorkFolder work(dir.path());
    kzpdtest::QuietMessages quiet;
    test::writeFile(dir / "CITY.DBF", cityTable(20));
    test::writeFile(dir / "REL.DBF", cityTable(5000));
    kzpdtest::ReportOnModel r;
    ASSERT_NO_FATAL_FAILURE(kzpdtest::buildInstantReport(r, dir / "CITY.DBF"));
    std::string rel = (dir / "REL.DBF").string();
    int slot = -1;
    ASSERT_EQ(r.model.source().openTable(rel, slot, true, "CITYREL"), EngineError::Ok);
    TableSlot& s = *r.model.Slot(slot);
    s.tandem = kTandemIndex;
    s.tandemKey = "UPPER(CITY)";
    s.indexPath = TandemIndexPath("CITYREL")->string();

    CancellingTandem progress;
    ASSERT_TRUE(BuildTandemIndexes(r.model, progress));
    ASSERT_FALSE(progress.texts.empty());
    EXPECT_EQ(progress.texts.front(), "Building Tandem Index for table REL.DBF to CITYREL.kzx. Please wait...");
    EXPECT_EQ(progress.dialog(), nullptr);
    const std::string built = test::readFile(s.indexPath);
    ASSERT_FALSE(built.empty());

    progress.cancelAt = 2500;
    EXPECT_FALSE(BuildTandemIndexes(r.model, progress));
    EXPECT_EQ(progress.dialog(), nullptr);
    EXPECT_EQ(test::readFile(s.indexPath), built);  // the old index whole
    EXPECT_EQ(work.files(), std::vector<std::string>{"CITYREL.kzx"});
}

// File > Print with "Print what:" other than the report.
struct RunKinds : ::testing::Test {
    test::TempDir dir;
    ui::TestHook hook;
    DialogHandler previous = setDialogHandler(nullptr);
    std::unique_ptr<kzpdtest::ReportOnModel> report;
    std::string pdf = (dir / "kind.pdf").string();
    void SetUp() override {
        ui::installDialogHandler([] { return nullptr; });
        ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });
        test::writeFile(dir / "CITY.DBF", cityTable(300));
        ASSERT_NO_FATAL_FAILURE(kzpdtest::saveInstantReport(dir / "CITY.DBF", dir / "city.kzd"));
        report = kzpdtest::openReport(dir / "city.kzd");
        report->doc.reportOpen = true;
        report->doc.pageDriver = kzpdtest::kzpdModule();
        report->doc.content.printer = doc::Printer{"K&Z PDF Export", "", "FILE:"};
    }
    void TearDown() override { setDialogHandler(previous); }
    void choose(int kind) {
        hook.answerDialog([this, kind](DialogHost& h) {
            h.setCurrentIndex(viewer::kPdRunKind, kind);
            if (auto* b = qobject_cast<QAbstractButton*>(
                    ui::dialogItem(dynamic_cast<ui::QtDialogHost&>(h).dialog(), viewer::kPdPrintToFile)))
                b->click();
            if (auto* e = qobject_cast<QLineEdit*>(
                    ui::dialogItem(dynamic_cast<ui::QtDialogHost&>(h).dialog(), viewer::kPdFileName)))
                e->setText(QString::fromStdString(pdf));
            if (auto* b = qobject_cast<QAbstractButton*>(
                    ui::dialogItem(dynamic_cast<ui::QtDialogHost&>(h).dialog(), kIdDlgOk)))
                b->click();
            return kIdDlgOk;
        });
    }
};

TEST_F(RunKinds, TheTestPatternPrintsPlaceholdersOnOnePage) {
    choose(1);
    ASSERT_TRUE(designerPrintReport(report->doc, true));
    EXPECT_EQ(pdfPages(pdf), 1);
    const std::string text = command("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("AAAAAAAA"), std::string::npos) << text;  // CITY's width in fill letters
    EXPECT_NE(text.find("99999.99"), std::string::npos) << text;  // AMOUNT's picture
    EXPECT_EQ(text.find("City"), std::string::npos) << text;      // no record read
}

TEST_F(RunKinds, TheSpecificationListingPrintsAsItsText) {
    choose(2);
    ASSERT_TRUE(designerPrintReport(report->doc, true));
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_GE(pdfPages(pdf), 2);
    const std::vector<std::string> expected = test::shownLines(documentSpecification().lines(report->doc));
    const std::vector<std::string> printed = test::shownLines(test::pdfTextLines(pdf));
    ASSERT_EQ(printed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The header's time is the minute each was made in.
        if (i < 6 && expected[i].find("Time:") != std::string::npos) continue;
        EXPECT_EQ(printed[i], expected[i]) << "line " << i + 1;
    }
}

}  // namespace
}  // namespace kz
