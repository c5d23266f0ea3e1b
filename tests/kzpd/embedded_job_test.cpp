// An embedded document in a report file and on paper: its record saved in
// its storage and read back, the run placing it by its line, the page
// driver drawing the picture the storage caches. Checked in the PDF with
// poppler's pdfimages and pdftoppm.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <regex>
#include <sstream>

#include "platform/gdi/embedded_item.h"
#include "run/job/page_job.h"
#include "tests/kzpd/kzpd_support.h"
#include "tests/support/embedded_storage.h"

namespace kz::run {
namespace {

using kzpdtest::command;
using kzpdtest::kzpdModule;

TEST(EmbeddedJob, AnEmbeddedDocumentSavedWithItsReportPrintsItsPicture) {
    kz::test::TempDir dir;
    kzpdtest::QuietMessages quiet;
    kz::test::writeFile(dir / "NAMES.DBF", kzpdtest::tableOf({{"NAME", 'C', 8, 0}}, {"one     ", "two     "}));
    kzpdtest::saveInstantReport(dir / "NAMES.DBF", dir / "object.kzd", [](CKzDoc& doc, CKzComposite&) {
        doc::EmbeddedItemRecord record;
        record.line = 5;  // the record line
        record.left = 400;
        record.right = 400 + 96, record.bottom = record.top + 48, record.height = 49;
        record.widthHundredths = 100, record.heightHundredths = 50;  // an inch by half an inch
        record.displayMode = 2;                                      // stretched over its frame
        doc.embedded.push_back({kz::test::embeddedObjectStorage(), record});
    });
    const auto report = kzpdtest::openReport(dir / "object.kzd");
    CKzDoc& doc = report->doc;
    ASSERT_EQ(doc.embedded.size(), 1u);
    ASSERT_TRUE(doc.embedded[0].record);

    gdi::EmbeddedItemCache items;
    PageJobRequest request;
    request.outputFile = (dir / "object.pdf").string();
    request.embedded = &items;
    const PageJobResult r = RunPageJob(doc, report->model, kzpdModule(), request);
    ASSERT_EQ(r.runState, kRunning) << r.error;
    ASSERT_TRUE(r.written);

    // One picture of the frame's size at twice the layout's resolution per
    // record (pdfimages -list: "page num type width height ...").
    const std::string list = command("pdfimages -list '" + request.outputFile + "'");
    static const std::regex row(R"(^\s*1\s+\d+\s+\w+\s+(\d+)\s+(\d+))");
    std::istringstream lines(list);
    int frames = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, row)) continue;
        EXPECT_EQ(m[1].str() + "x" + m[2].str(), "192x96") << line;
        ++frames;
    }
    EXPECT_EQ(frames, 2) << list;

    // On the page (72 pixels an inch): the red half left of the blue one,
    // an inch wide, starting about four inches in past the left margin.
    const std::string png = (dir / "page").string();
    command("pdftoppm -r 72 -png -singlefile '" + request.outputFile + "' '" + png + "'");
    const QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    int redLeft = page.width(), redRight = -1, blueLeft = page.width(), blueRight = -1, redRows = 0;
    for (int y = 0; y < page.height(); ++y) {
        bool redRow = false;
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                redLeft = std::min(redLeft, x), redRight = std::max(redRight, x), redRow = true;
            if (c.blue() > 200 && c.green() < 60 && c.red() < 60)
                blueLeft = std::min(blueLeft, x), blueRight = std::max(blueRight, x);
        }
        redRows += redRow ? 1 : 0;
    }
    ASSERT_GE(redRight, 0);
    ASSERT_GE(blueRight, 0);
    EXPECT_LT(redRight, blueLeft);
    EXPECT_NEAR(blueRight - redLeft + 1, 72, 3);  // an inch
    // Half an inch high for each of the two records; a record line is
    // lower than that, so the second frame overlaps the first one's foot.
    EXPECT_GT(redRows, 36 + 6);
    EXPECT_LT(redRows, 2 * 36);
}

}  // namespace
}  // namespace kz::run
