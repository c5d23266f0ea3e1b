// What a run shows while it prepares, offscreen: the record sort's counts
// moving in the run status dialog and its merge, a Cancel there that stops
// the sort with no file left half-written, the Tandem build's progress
// dialog and its Cancel, and the print dialog's other run kinds: the test
// pattern prints placeholders, the specification listing says it is not
// built.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/designer_print.h"
#include "app/run_status_window.h"
#include "app/tandem_progress_dialog.h"
#include "model/tandem.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "platform/ui/text.h"
#include "tests/kzpd/kzpd_support.h"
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

// CITY C8, AMOUNT N8.2: n rows.
std::string cityTable(int n) {
    std::vector<std::string> rows;
    for (int i = 0; i < n; ++i) {
        char row[32];
        std::snprintf(row, sizeof row, "City%-4d%8.2f", i % 10000, (i * 37 % 1000) * 1.5);
        rows.emplace_back(row);
    }
    return kzpdtest::tableOf({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}}, rows);
}

// The run status window, watched: the captions and the "Records Read:"
// values it showed; Cancel pressed once a value reached cancelAt.
struct WatchedStatus : QtRunStatusWindow {
    std::vector<std::string> captions, labels, read;
    long cancelAt = -1;
    void setCaption(const std::string& text) override {
        captions.push_back(text);
        QtRunStatusWindow::setCaption(text);
    }
    void setItem(int id, const std::string& text) override {
        if (id == viewer::kRsLabel1) labels.push_back(text);
        if (id == viewer::kRsValue1 && !text.empty() && !captions.empty() && captions.back() == "Sorting")
            read.push_back(text);
        QtRunStatusWindow::setItem(id, text);
    }
    bool cancelled() override {
        if (cancelAt >= 0 && !read.empty() && std::stol(read.back()) >= cancelAt) clickCancel(dialog());
        return QtRunStatusWindow::cancelled();
    }
};

// A saved instant report over 3,000 cities sorted by amount, opened again,
// printing to a PDF through the report service with the status dialog.
struct SortedReport : ::testing::Test {
    test::TempDir dir;
    OwnWorkFolder work{dir.path()};
    kzpdtest::QuietMessages quiet;
    std::unique_ptr<kzpdtest::ReportOnModel> report;
    WatchedStatus window;
    viewer::RunStatusDialog status{window};
    std::string pdf = (dir / "cities.pdf").string();

    void SetUp() override {
        test::writeFile(dir / "CITY.DBF", cityTable(3000));
        ASSERT_NO_FATAL_FAILURE(kzpdtest::saveInstantReport(dir / "CITY.DBF", dir / "city.kzd"));
        report = kzpdtest::openReport(dir / "city.kzd");
        CKzDoc& doc = report->doc;
        report->model.host = &doc;  // the model reads the report's sort from it, as in the programs
        doc.reportOpen = true;
        doc.pageDriver = kzpdtest::kzpdModule();
        doc.sortFields.fill(-1);
        doc.sortFields[0] = 1;  // AMOUNT
        doc.sortDirections[0] = 1;
        // A small pool: the sort writes runs and merges them.
        report->model.settings.sortPoolSize = 20000;
    }
    viewer::OutputEnd print() {
        viewer::DocumentReportService service(report->doc, ".NDX");
        service.setRunStatus(&status);
        viewer::OutputRequest r;
        r.outputFile = pdf;
        r.statusWindow = true;
        return service.print(r, viewer::noPageEvents());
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
    std::vector<std::string> inDir;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) inDir.push_back(e.path().filename().string());
    std::sort(inDir.begin(), inDir.end());
    EXPECT_EQ(inDir, (std::vector<std::string>{"CITY.DBF", "cities.pdf", "city.kzd", "run"}));

    // A new run is not refused by the cancel before it.
    window.cancelAt = -1;
    EXPECT_EQ(print(), viewer::OutputEnd::Done);
    EXPECT_GT(pdfPages(pdf), 1);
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

TEST_F(RunKinds, TheSpecificationListingSaysItIsNotBuilt) {
    choose(2);
    EXPECT_FALSE(designerPrintReport(report->doc, true));
    ASSERT_FALSE(hook.shown().empty());
    EXPECT_EQ(hook.shown().back().text,
              "The report specification listing is not part of this build: nothing was printed.");
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

}  // namespace
}  // namespace kz
