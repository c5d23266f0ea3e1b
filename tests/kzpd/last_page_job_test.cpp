// A report whose page footer prints LASTPAGE(): the job first runs it whole
// with no page shown to count its pages, then prints each page with the
// count. Checked in the page driver's log (the counting run's pages are all
// unseen, every printed footer shows the count) and in a PDF (every page's
// footer, and a page range still shows the whole report's count).
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "run/job/page_job.h"
#include "run/output/page_output_table.h"
#include "run/output/recording_output.h"
#include "tests/kzpd/kzpd_support.h"
#include "tests/support/test_support.h"

namespace kz::run {
namespace {

// NAME C8, AMOUNT N8.2: 300 records.
std::string amountsTable() {
    std::vector<std::string> rows;
    for (int i = 0; i < 300; ++i) {
        char row[32];
        std::snprintf(row, sizeof row, "Name%-4d%8.2f", i, i * 0.5);
        rows.emplace_back(row);
    }
    return kzpdtest::tableOf({{"NAME", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}}, rows);
}

struct LastPageJob : ::testing::Test {
    kz::test::TempDir dir;
    kzpdtest::QuietMessages quiet;
    void SetUp() override { kz::test::writeFile(dir / "AMOUNTS.DBF", amountsTable()); }

    // The instant report with LASTPAGE() after PAGENO() on the page
    // footer's line; lastPage false leaves it out.
    void writeReport(bool lastPage) {
        kzpdtest::saveInstantReport(dir / "AMOUNTS.DBF", dir / "report.kzd", [&](CKzDoc& doc, CKzComposite& model) {
            int footer = -1;
            for (const doc::FieldPlacement& p : doc.fieldPlacements)
                if (model.fields[static_cast<std::size_t>(p.field)]->name == "Page_kz") footer = p.line;
            ASSERT_GE(footer, 0);
            if (lastPage) {
                ASSERT_GE(doc.AddSystemField("Last_kz", "LASTPAGE()", 4, footer, 30, 0, 0), 0);
            }
            model.BuildEvaluationOrder();
        });
    }

    PageJobResult runJob(const drivers::DriverModule& driver, const PageJobRequest& request) {
        const auto r = kzpdtest::openReport(dir / "report.kzd");
        return RunPageJob(r->doc, r->model, driver, request);
    }
};

// The log entries that start with prefix and hold part.
std::vector<std::string> entries(const RecordingOutput& out, const std::string& prefix, const std::string& part) {
    std::vector<std::string> found;
    for (const std::string& l : out.log())
        if (l.rfind(prefix, 0) == 0 && l.find(part) != std::string::npos) found.push_back(l);
    return found;
}

TEST_F(LastPageJob, TheCountingRunIsUnseenAndEveryFooterShowsTheCount) {
    for (const bool lastPage : {true, false}) {
        writeReport(lastPage);
        if (HasFatalFailure()) return;
        RecordingOutput rec(7920);
        rec.logOnly(OrdinalSet{Ordinal::EndPage, Ordinal::CopyCell, Ordinal::EndOutput});
        PageOutputTable table(rec.ordinals());
        PageOutputTable::setDefaultOutput(&rec);
        auto driver = drivers::DriverModule::fromTable(table.table(), kKzPageDriver);
        ASSERT_TRUE(driver);
        const PageJobResult r = runJob(*driver, PageJobRequest{});
        PageOutputTable::setDefaultOutput(nullptr);
        ASSERT_EQ(r.runState, kRunning) << r.error;
        ASSERT_GE(r.pages, 3);
        EXPECT_TRUE(rec.breaches().empty()) << rec.breaches().front();
        // Only the report that asks for the count is run twice, the first
        // time with no page shown.
        EXPECT_EQ(entries(rec, "7 endPage", "visible=0").size(), lastPage ? r.pages : 0u) << lastPage;
        EXPECT_EQ(entries(rec, "7 endPage", "visible=1").size(), static_cast<std::size_t>(r.pages)) << lastPage;
        EXPECT_EQ(entries(rec, "11 endOutput", "status=0").size(), 1u);
        // Every page footer shows its page number and the count.
        const std::vector<std::string> footers = entries(rec, "14 copyCell", "Page");
        ASSERT_EQ(footers.size(), static_cast<std::size_t>(r.pages)) << rec.logText();
        for (int page = 1; page <= r.pages && lastPage; ++page)
            EXPECT_TRUE(std::regex_search(
                footers[static_cast<std::size_t>(page - 1)],
                std::regex("Page.*\\b" + std::to_string(page) + "\\b.*\\b" + std::to_string(r.pages) + "\\b")))
                << footers[static_cast<std::size_t>(page - 1)];
    }
}

TEST_F(LastPageJob, EveryPdfPageShowsTheCountAlsoInAPageRange) {
    writeReport(true);
    if (HasFatalFailure()) return;
    PageJobRequest whole;
    whole.outputFile = (dir / "whole.pdf").string();
    const PageJobResult all = runJob(kzpdtest::kzpdModule(), whole);
    ASSERT_EQ(all.runState, kRunning) << all.error;
    ASSERT_TRUE(all.written);
    ASSERT_GE(all.pages, 3);
    const std::string n = std::to_string(all.pages);
    EXPECT_EQ(kzpdtest::pdfPages(whole.outputFile), all.pages);
    const std::regex footer(R"(Page\s+([0-9]+)\s+([0-9]+)\s*$)");
    for (int page = 1; page <= all.pages; ++page) {
        const std::string text =
            kzpdtest::command("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                              whole.outputFile + "' - | grep 'Page'");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, footer)) << page << ": " << text;
        EXPECT_EQ(m[1].str(), std::to_string(page));
        EXPECT_EQ(m[2].str(), n) << "page " << page;
    }

    // Page 2 alone still counts the whole report.
    PageJobRequest second;
    second.outputFile = (dir / "second.pdf").string();
    second.firstPage = second.lastPage = 2;
    const PageJobResult one = runJob(kzpdtest::kzpdModule(), second);
    ASSERT_EQ(one.runState, kRunning) << one.error;
    EXPECT_EQ(kzpdtest::pdfPages(second.outputFile), 1);
    EXPECT_TRUE(std::regex_search(kzpdtest::command("pdftotext -layout '" + second.outputFile + "' - | grep Page"),
                                  std::regex("Page\\s+2\\s+" + n + "\\s*$")));
}

}  // namespace
}  // namespace kz::run
