// A report job through the page driver: a report saved by the document and
// opened again, run over its table. To PDF the job's events hear every page
// and the records processed; in a preview each held page goes to the
// preview, whose user may end it in the middle of the run - a good end that
// stops the run there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "run/job/page_job.h"
#include "tests/kzpd/kzpd_support.h"
#include "tests/support/test_support.h"

namespace kz::run {
namespace {

using kzpdtest::pdfPages;

// CITY C8, AMOUNT N8.2: 600 records.
std::string cityTable() {
    std::vector<std::string> rows;
    for (int i = 0; i < 600; ++i) {
        char row[32];
        std::snprintf(row, sizeof row, "City%-4d%8.2f", i, i * 1.25);
        rows.emplace_back(row);
    }
    return kzpdtest::tableOf({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}}, rows);
}

struct Events : PageJobEvents {
    std::vector<int> pages, records;
    int held = 0, shown = 0;
    int endAt = -1;  // the held page at which the user ends the preview
    bool pageEnded(int n) override {
        pages.push_back(n);
        return true;
    }
    void recordsProcessed(int n) override { records.push_back(n); }
    PreviewEnd showPreview(PageOutput&, KzPageContext&) override {
        ++shown;
        return PreviewEnd::Closed;
    }
    bool previewPageHeld(PageOutput&, KzPageContext& ctx, PreviewEnd& end) override {
        EXPECT_EQ(ctx.heldPages, held + 1);
        if (++held != endAt) return true;
        end = PreviewEnd::Restart;
        return false;
    }
};

// The report's own paper is kept in tenths of a millimetre in either
// measuring system; the page is measured in hundredths of an inch.
TEST(PageJob, TheReportsOwnPaperSize) {
    struct Case {
        std::int32_t width, length;
        bool landscape;
        int wantWidth, wantHeight;
    } const cases[] = {{2159, 2794, false, 850, 1100},  // Letter
                       {2100, 2970, false, 827, 1169},  // A4
                       {2970, 2100, false, 827, 1169},  // stored the other way round
                       {2100, 2970, true, 1169, 827}};
    for (const Case& c : cases)
        for (const int system : {1, 2}) {
            CKzDoc doc;
            doc.measuringSystem = static_cast<std::uint8_t>(system);
            doc.settings[kRsPageWidth] = c.width;
            doc.settings[kRsPageLength] = c.length;
            doc.settings[kRsLandscape] = c.landscape ? 1 : 0;
            const PageJobSetup s = pageJobSetup(doc, PageJobRequest{});
            EXPECT_EQ(s.widthHundredths, c.wantWidth) << c.width << "x" << c.length << " system " << system;
            EXPECT_EQ(s.heightHundredths, c.wantHeight) << c.width << "x" << c.length << " system " << system;
        }
}

TEST(PageJob, EventsAndThePreviewsPageWait) {
    test::TempDir dir;
    kzpdtest::QuietMessages quiet;
    test::writeFile(dir / "CITY.DBF", cityTable());
    ASSERT_NO_FATAL_FAILURE(kzpdtest::saveInstantReport(dir / "CITY.DBF", dir / "city.kzd"));
    auto runJob = [&](const PageJobRequest& request, Events& events, RunHost& host = noRunHost()) {
        const auto r = kzpdtest::openReport(dir / "city.kzd");
        return RunPageJob(r->doc, r->model, kzpdtest::kzpdModule(), request, host, events);
    };

    PageJobRequest pdf;
    pdf.outputFile = (dir / "city.pdf").string();
    Events toPdf;
    const PageJobResult printed = runJob(pdf, toPdf);
    ASSERT_EQ(printed.runState, kRunning) << printed.error;
    EXPECT_TRUE(printed.written);
    ASSERT_GE(printed.pages, 3);
    EXPECT_EQ(pdfPages(pdf.outputFile), printed.pages);
    EXPECT_EQ(static_cast<int>(toPdf.pages.size()), printed.pages);
    ASSERT_FALSE(toPdf.records.empty());
    EXPECT_EQ(toPdf.records.back(), 600);
    EXPECT_TRUE(std::is_sorted(toPdf.records.begin(), toPdf.records.end()));
    EXPECT_LT(toPdf.records.front(), 600);
    EXPECT_EQ(toPdf.held, 0);

    // The preview sees every page as it is held, then shows the whole.
    PageJobRequest preview;
    preview.preview = true;
    Events all;
    const PageJobResult whole = runJob(preview, all);
    EXPECT_EQ(whole.runState, kRunning);
    EXPECT_EQ(all.held, printed.pages);
    EXPECT_EQ(all.shown, 1);

    // Restart at the second page: the run stops there, as a good end.
    Events stopped;
    stopped.endAt = 2;
    const PageJobResult restarted = runJob(preview, stopped);
    EXPECT_EQ(restarted.runState, kRunning);
    EXPECT_EQ(restarted.preview, PreviewEnd::Restart);
    EXPECT_EQ(stopped.held, 2);
    EXPECT_EQ(stopped.shown, 0);
    EXPECT_LT(stopped.records.back(), 600);

    // Copies the run makes itself: each one's start is told (the
    // "Printing" dialog's copy line), and the PDF holds them all.
    struct Copies : RunHost {
        std::vector<std::pair<int, int>> started;
        void copyStarted(int copy, int copies) override { started.emplace_back(copy, copies); }
    } copies;
    PageJobRequest three = pdf;
    three.copies = 3;
    Events toPdf3;
    const PageJobResult thrice = runJob(three, toPdf3, copies);
    ASSERT_EQ(thrice.runState, kRunning) << thrice.error;
    EXPECT_EQ(copies.started, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(pdfPages(pdf.outputFile), 3 * printed.pages);
    Copies one;
    EXPECT_EQ(runJob(pdf, toPdf3, one).runState, kRunning);
    EXPECT_TRUE(one.started.empty());  // a single copy has no copy line
}

// A report built in this session and printed before it is ever saved
// prints its fields over all the table's records, on as many pages as the
// same report saved and opened again (which keeps its margins).
TEST(PageJob, AnUnsavedReportPrintsAllItsRecords) {
    test::TempDir dir;
    kzpdtest::QuietMessages quiet;
    test::writeFile(dir / "CITY.DBF", cityTable());
    ASSERT_NO_FATAL_FAILURE(kzpdtest::saveInstantReport(dir / "CITY.DBF", dir / "city.kzd"));
    PageJobRequest pdf;
    pdf.outputFile = (dir / "saved.pdf").string();
    Events saved;
    const PageJobResult reopened = [&] {
        const auto r = kzpdtest::openReport(dir / "city.kzd");
        return RunPageJob(r->doc, r->model, kzpdtest::kzpdModule(), pdf, noRunHost(), saved);
    }();
    ASSERT_EQ(reopened.runState, kRunning) << reopened.error;

    kzpdtest::ReportOnModel fresh;
    ASSERT_NO_FATAL_FAILURE(kzpdtest::buildInstantReport(fresh, dir / "CITY.DBF"));
    pdf.outputFile = (dir / "unsaved.pdf").string();
    Events unsaved;
    const PageJobResult r = RunPageJob(fresh.doc, fresh.model, kzpdtest::kzpdModule(), pdf, noRunHost(), unsaved);
    ASSERT_EQ(r.runState, kRunning) << r.error;
    EXPECT_EQ(r.pages, reopened.pages);
    EXPECT_EQ(pdfPages(pdf.outputFile), reopened.pages);
    // The records' values are printed, not only the lines they take.
    const std::string last = kzpdtest::command("pdftotext -layout -f " + std::to_string(r.pages) + " -l " +
                                               std::to_string(r.pages) + " '" + pdf.outputFile + "' -");
    EXPECT_NE(last.find("City599"), std::string::npos) << last;
    ASSERT_FALSE(unsaved.records.empty());
    EXPECT_EQ(unsaved.records.back(), 600);
}

// A job that prints nothing (an empty table, or a first page past the
// report's end) leaves the PDF already there as it was.
TEST(PageJob, APrintOfNothingKeepsTheOldFile) {
    test::TempDir dir;
    kzpdtest::QuietMessages quiet;
    test::writeFile(dir / "CITY.DBF", cityTable());
    ASSERT_NO_FATAL_FAILURE(kzpdtest::saveInstantReport(dir / "CITY.DBF", dir / "city.kzd"));
    test::writeFile(dir / "EMPTY.DBF", kzpdtest::tableOf({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}}, {}));
    ASSERT_NO_FATAL_FAILURE(kzpdtest::saveInstantReport(dir / "EMPTY.DBF", dir / "empty.kzd"));
    const std::string old = "%PDF-1.4 the earlier report";
    struct Case {
        const char* report;
        int firstPage;
    } const cases[] = {{"empty.kzd", 1}, {"city.kzd", 999}};
    for (const Case& c : cases) {
        test::writeFile(dir / "out.pdf", old);
        PageJobRequest pdf;
        pdf.outputFile = (dir / "out.pdf").string();
        pdf.firstPage = c.firstPage;
        const auto r = kzpdtest::openReport(dir / c.report);
        const PageJobResult result = RunPageJob(r->doc, r->model, kzpdtest::kzpdModule(), pdf);
        EXPECT_FALSE(result.written) << c.report;
        EXPECT_EQ(test::readFile(dir / "out.pdf"), old) << c.report;
    }
}

// A run that ended well but whose file the driver could not finish (here
// it cannot be put in place: a folder holds the name) is a failed job,
// and the driver's end is what says so.
TEST(PageJob, AFileTheDriverCouldNotFinishFailsTheJob) {
    test::TempDir dir;
    kzpdtest::QuietMessages quiet;
    test::writeFile(dir / "CITY.DBF", cityTable());
    ASSERT_NO_FATAL_FAILURE(kzpdtest::saveInstantReport(dir / "CITY.DBF", dir / "city.kzd"));
    std::filesystem::create_directories(dir / "out.pdf" / "inside");
    PageJobRequest pdf;
    pdf.outputFile = (dir / "out.pdf").string();
    const auto r = kzpdtest::openReport(dir / "city.kzd");
    const PageJobResult result = RunPageJob(r->doc, r->model, kzpdtest::kzpdModule(), pdf);
    EXPECT_TRUE(result.writeFailed);
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.runState, kFailed);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "out.pdf" / "inside"));
}

// A table written by another program, printed from page 3: the PDF holds
// pages 3 to the end, each footer numbered as in the whole report.
TEST(PageJob, AFixtureTablePrintedFromPageThree) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    test::TempDir dir;
    kzpdtest::QuietMessages quiet;
    ASSERT_NO_FATAL_FAILURE(
        kzpdtest::saveInstantReport(test::sharedFixture("xbase/dbd-xbase/ndx-date.dbf"), dir / "dates.kzd"));
    auto run = [&](int firstPage, const std::string& name) {
        PageJobRequest pdf;
        pdf.outputFile = (dir / name).string();
        pdf.firstPage = firstPage;
        const auto r = kzpdtest::openReport(dir / "dates.kzd");
        return RunPageJob(r->doc, r->model, kzpdtest::kzpdModule(), pdf);
    };
    const PageJobResult whole = run(1, "whole.pdf");
    ASSERT_EQ(whole.runState, kRunning) << whole.error;
    ASSERT_GE(whole.pages, 4);
    EXPECT_EQ(pdfPages((dir / "whole.pdf").string()), whole.pages);
    const PageJobResult fromThree = run(3, "from3.pdf");
    ASSERT_EQ(fromThree.runState, kRunning) << fromThree.error;
    const std::string pdf = (dir / "from3.pdf").string();
    ASSERT_EQ(pdfPages(pdf), whole.pages - 2);
    for (int page = 1; page <= whole.pages - 2; ++page) {
        const std::string text = kzpdtest::command("pdftotext -layout -f " + std::to_string(page) + " -l " +
                                                   std::to_string(page) + " '" + pdf + "' - | grep Page");
        EXPECT_NE(text.find("Page " + std::to_string(page + 2)), std::string::npos) << page << ": " << text;
    }
}

}  // namespace
}  // namespace kz::run
