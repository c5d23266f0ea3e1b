// The "Printing" dialog's current page through the viewer's print path to
// the PDF printer: the report's own page number, from the first page to
// output on, and from there again in each copy the run makes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/kzpd/kzpd_support.h"
#include "tests/support/test_support.h"
#include "viewer/document_report_service.h"
#include "viewer/printing_progress.h"

namespace kz {
namespace {

struct Printing : viewer::PrintingProgress {
    std::vector<unsigned long> pages;
    void pageNumber(unsigned long page) override { pages.push_back(page); }
};

TEST(PrintingPageNumbers, TheReportsPageNumberFromTheFirstPageInEveryCopy) {
    test::TempDir dir;
    kzpdtest::QuietMessages quiet;
    std::vector<std::string> rows;
    for (int i = 0; i < 300; ++i) {
        char row[32];
        std::snprintf(row, sizeof row, "City%-4d%8.2f", i, i * 1.5);
        rows.emplace_back(row);
    }
    test::writeFile(dir / "CITY.DBF", kzpdtest::tableOf({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}}, rows));
    ASSERT_NO_FATAL_FAILURE(kzpdtest::saveInstantReport(dir / "CITY.DBF", dir / "city.kzd"));
    const auto report = kzpdtest::openReport(dir / "city.kzd");
    report->doc.reportOpen = true;
    report->doc.pageDriver = kzpdtest::kzpdModule();

    viewer::DocumentReportService service(report->doc, ".NDX");
    Printing printing;
    service.setPrintingProgress(&printing);
    service.setReportPrinter("K&Z PDF Export", "FILE:");
    viewer::OutputRequest request;
    request.outputFile = (dir / "city.pdf").string();
    request.copies = 2;
    request.firstPage = 2;
    ASSERT_EQ(service.print(request, viewer::noPageEvents()), viewer::OutputEnd::Done);

    // Each copy prints pages 2 to the last; the dialog shows those numbers.
    const int printed = kzpdtest::pdfPages(request.outputFile);
    ASSERT_GE(printed, 4);
    ASSERT_EQ(printed % 2, 0);
    const auto last = static_cast<unsigned long>(printed / 2 + 1);
    std::vector<unsigned long> shown;
    for (int copy = 0; copy < 2; ++copy)
        for (unsigned long page = 2; page <= last; ++page) shown.push_back(page);
    EXPECT_EQ(printing.pages, shown);
}

}  // namespace
}  // namespace kz
