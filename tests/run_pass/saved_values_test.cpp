// A group footer shows the closing group's last record: its fields, a
// calculation over a total of the group and a field of that record, and a
// calculation over the page number, right on whichever page the footer or
// the record lands. Checked against SQLite over the rows python3-dbfread
// reads from a table another program wrote.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/document/doc_test_support.h"
#include "tests/run_pass/oracle_run_support.h"

namespace kz::run::test {
namespace {

// dbase_31 grouped by category in the table's order. The record line shows
// the product and PRODUCTID*100+PAGENO(); the category footer the last
// product and the same calculation (as calculations of its own), the
// category's price sum and the sum plus the last product times 1000 (a
// calculation of the group level over a total and a field). Pages of a
// few lines, so records and footers land on pages after the one where
// their record was read.
TEST(SavedValuesRun, GroupFooterShowsTheLastRecordAndThePageItLandsOn) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    kz::test::TempDir dir;
    kz::doctest::MessageRecorder messages;
    const std::string table = kz::test::sharedFixture("xbase/infused-dbf/dbase_31.dbf").string();
    writeReportOver(table, dir / "report.kzd", [](CKzDoc& doc, CKzComposite& model) {
        addGroupFooterLine(doc);
        const int id = indexOf(model, "PRODUCTID"), price = indexOf(model, "UNITPRICE");
        const int category = indexOf(model, "CATEGORYID");
        doc.groups[0].field = category;
        const int sum = addTotal(doc, model, price, 1, 0, 6, 40);
        const int onPage = defineCalculation(model, "ONPAGE", "PRODUCTID * 100 + PAGENO()");
        place(doc, model, id, 5, 0, 2);
        place(doc, model, onPage, 5, 20, 2);
        place(doc, model, category, 5, 40, 2);
        place(doc, model, price, 5, 60, 2);
        // The footer's own entries: the last product, and the page
        // calculation again (PRODUCTID itself is placed in no footer).
        place(doc, model, defineCalculation(model, "LASTID", "PRODUCTID + 0"), 6, 0, 2);
        place(doc, model, defineCalculation(model, "FOOTPAGE", "PRODUCTID * 100 + PAGENO()"), 6, 20, 2);
        const std::string sumName = model.fields[static_cast<std::size_t>(sum)]->name;
        place(doc, model, defineCalculation(model, "WITHLAST", sumName + " + PRODUCTID * 1000"), 6, 60, 2);
    });
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    OpenedReport opened;
    opened.open(dir / "report.kzd");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    RecordingOutput out{720 + 8 * 200 + 720};
    opened.run(out);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_TRUE(messages.texts.empty()) << messages.texts.front();

    // "60 id" per record and "70 id sum" per category, in the table's order.
    const std::string want = oracleOutput("saved_values_oracle.py", table);
    if (want.empty()) GTEST_SKIP() << "python3-dbfread is not installed";
    std::string got;
    int pages = 1;
    for (const PrintedLine& p : printedLines(out)) {
        if (p.band != 60 && p.band != 70) continue;
        pages = std::max(pages, p.page);
        ASSERT_GE(p.numbers.size(), p.band == 60 ? 2u : 4u) << out.logText();
        const double last = p.numbers[0];
        EXPECT_DOUBLE_EQ(p.numbers[1], last * 100 + p.page) << "band " << p.band << " product " << last;
        char line[96];
        if (p.band == 60) {
            std::snprintf(line, sizeof line, "60 %.0f\n", last);
        } else {
            EXPECT_NEAR(p.numbers[3], p.numbers[2] + last * 1000, 0.005) << "category of product " << last;
            std::snprintf(line, sizeof line, "70 %.0f %.2f\n", last, p.numbers[2]);
        }
        got += line;
    }
    EXPECT_EQ(got, want) << out.logText();
    EXPECT_GT(pages, 5);
}

}  // namespace
}  // namespace kz::run::test
