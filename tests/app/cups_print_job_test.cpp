// A report printed for real through the viewer's print path: a CUPS
// scheduler of the test's own with two PDF queues printing into files of
// the test's folder; one job runs to its end and the queue's PDF is read
// back by poppler; another is cancelled in the "Printing" dialog after its
// second page, and no page of it reaches its queue.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/viewer_previewer.h"
#include "tests/kzpd/kzpd_support.h"
#include "tests/support/private_cups.h"
#include "viewer/document_report_service.h"
#include "viewer/printing_progress.h"

namespace kz {
namespace {

namespace fs = std::filesystem;

// The printer description of a queue that takes PDF as it is (after
// CUPS's own page handling) and hands it to its device.
const fs::path kPdfQueuePpd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

// "Printing" as the user sees it: the last page shown, and Cancel pressed
// once the page given was shown.
struct Printing : viewer::PrintingProgress {
    unsigned long cancelAt = 0;
    unsigned long page = 0;
    void pageNumber(unsigned long p) override { page = p; }
    bool cancelled() override { return cancelAt > 0 && page >= cancelAt; }
};

// The jobs the scheduler knows of on the queue, done or not.
std::vector<ipp_jstate_t> jobStates(const char* queue) {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs(&jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    std::vector<ipp_jstate_t> states;
    for (int i = 0; i < n; ++i) states.push_back(jobs[i].state);
    cupsFreeJobs(n, jobs);
    return states;
}

// Waits until every job on the queue has ended; false after 30 seconds.
bool jobsEnded(const char* queue) {
    for (int i = 0; i < 300; ++i) {
        const std::vector<ipp_jstate_t> states = jobStates(queue);
        if (std::all_of(states.begin(), states.end(), [](ipp_jstate_t s) { return s >= IPP_JSTATE_CANCELED; }))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

class CupsPrintJob : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(test::PrivateCups::kCupsd) || !fs::exists(kPdfQueuePpd))
            GTEST_SKIP()
                << "cupsd or the PDF printer description is not installed (scripts/install-deps --tests installs "
                   "cups-daemon and cups-filters)";
        cups = std::make_unique<test::PrivateCups>(dir / "cups");
        ASSERT_TRUE(cups->running()) << cups->log();
        ASSERT_EQ(cups->addQueue("Office", "file:" + (dir / "office.pdf").string(), kPdfQueuePpd), "");
        ASSERT_EQ(cups->addQueue("Annex", "file:" + (dir / "annex.pdf").string(), kPdfQueuePpd), "");
        cupsSetServer(cups->socket().c_str());  // the print system the job's printer finds

        // 2,000 cities: some forty pages of an instant report.
        std::vector<std::string> rows;
        for (int i = 0; i < 2000; ++i) {
            char row[32];
            std::snprintf(row, sizeof row, "City%-4d%8.2f", i, i * 1.5);
            rows.emplace_back(row);
        }
        test::writeFile(dir / "CITY.DBF", kzpdtest::tableOf({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}}, rows));
        ASSERT_NO_FATAL_FAILURE(kzpdtest::saveInstantReport(dir / "CITY.DBF", dir / "city.kzd"));
        report = kzpdtest::openReport(dir / "city.kzd");
        report->doc.reportOpen = true;
        report->doc.pageDriver = kzpdtest::kzpdModule();
    }
    void TearDown() override { cupsSetServer(nullptr); }

    viewer::OutputEnd print(const std::string& queue, Printing& printing) {
        viewer::DocumentReportService service(report->doc, ".NDX");
        ViewerPreviewer jobs;
        service.setPrinterJobs(&jobs);
        service.setPrintingProgress(&printing);
        service.setReportPrinter(queue, queue);
        viewer::OutputRequest r;
        r.canCancel = true;
        return service.print(r, viewer::noPageEvents());
    }

    test::TempDir dir;
    kzpdtest::QuietMessages quiet;
    std::unique_ptr<test::PrivateCups> cups;
    std::unique_ptr<kzpdtest::ReportOnModel> report;
};

TEST_F(CupsPrintJob, AJobPrintsOnItsQueueAndACancelledOnePrintsNothing) {
    Printing whole;
    ASSERT_EQ(print("Office", whole), viewer::OutputEnd::Done);
    ASSERT_TRUE(jobsEnded("Office")) << cups->log();
    EXPECT_EQ(jobStates("Office"), std::vector<ipp_jstate_t>{IPP_JSTATE_COMPLETED}) << cups->log();
    const std::string pdf = (dir / "office.pdf").string();
    ASSERT_GE(whole.page, 2u);
    EXPECT_EQ(kzpdtest::pdfPages(pdf), static_cast<int>(whole.page));
    const std::string text = kzpdtest::command("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("City0"), std::string::npos) << text;
    EXPECT_NE(text.find("City1999"), std::string::npos) << text;
    EXPECT_LT(text.find("City0"), text.find("City1999"));

    Printing cancelled;
    cancelled.cancelAt = 2;
    EXPECT_EQ(print("Annex", cancelled), viewer::OutputEnd::Cancelled);
    ASSERT_TRUE(jobsEnded("Annex")) << cups->log();
    // No page of it was handed to the queue: no job completed there, and
    // its device file was never written.
    for (const ipp_jstate_t state : jobStates("Annex")) EXPECT_NE(state, IPP_JSTATE_COMPLETED);
    EXPECT_FALSE(fs::exists(dir / "annex.pdf"))
        << kzpdtest::pdfPages((dir / "annex.pdf").string()) << " pages printed of a job cancelled at page 2";
}

// A queue that no longer takes jobs refuses the pages at the end: the run
// is a failure with the print system's reason, not a job printed.
TEST_F(CupsPrintJob, PagesTheQueueRefusesFailTheRun) {
    kzpdtest::command("cupsreject -h '" + cups->socket().string() + "' Annex");
    std::vector<std::string> shown;
    const MessageHandler old = setMessageHandler([&](int, std::string_view text) {
        shown.emplace_back(text);
        return kIdOk;
    });
    Printing printing;
    EXPECT_EQ(print("Annex", printing), viewer::OutputEnd::Failed);
    setMessageHandler(old);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Unable to start print job"), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("not accepting jobs"), std::string::npos) << shown[0];
    EXPECT_TRUE(jobStates("Annex").empty());
}

}  // namespace
}  // namespace kz
