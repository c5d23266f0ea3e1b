// Label stocks: the value syntax of kzlabels.ini, the list line, the
// measures in the report's unit, and a stock applied to a report (paper,
// margins, records across) directly and through a report definition's
// label key; the stock file the programs ship reads whole.
#include <gtest/gtest.h>

#include <fstream>

#include "document/kz_doc.h"
#include "document/label_stocks.h"
#include "document/report_script.h"
#include "model/composite.h"
#include "platform/profile/profile.h"
#include "services/work_blocks.h"
#include "tests/support/test_support.h"

namespace {

using kz::doc::LabelKind;
using kz::doc::LabelStock;
using kz::doc::parseLabelStock;

TEST(LabelStocks, TheWorkedStockReadsAndDescribesItself) {
    // The ten items are description, kind, label height, label width, across, down, top margin,
    // side margin, record width and record height. For kind L the measures are inches kept as
    // hundredths, so 1 becomes 100 and 2.75 becomes 275. The record sizes are the step from one
    // label to the next, here 12 or 13 hundredths wider than the label.
    const auto s = parseLabelStock("Address", "Address, L, 1, 2.625, 3, 10, 0.5, 0.19, 2.75, 1");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, LabelKind::Letter);
    EXPECT_EQ(s->height, 100);
    EXPECT_EQ(s->width, 263);  // 262.5 goes up
    EXPECT_EQ(s->across, 3);
    EXPECT_EQ(s->down, 10);
    EXPECT_EQ(s->topMargin, 50);
    EXPECT_EQ(s->sideMargin, 19);
    EXPECT_EQ(s->recordWidth, 275);
    EXPECT_EQ(s->recordHeight, 100);
    // The line is built from the rounded values, so 263 prints as 2.63 and not 2.625, and it gives
    // width before height although the value has height first.
    EXPECT_EQ(kz::doc::DescribeLabelStock(*s), "Address (Letter, 3 across, 10 down, 2.63 x 1.00 In)");
}

TEST(LabelStocks, ValueSyntax) {
    struct Case {
        const char* value;
        bool valid;
        const char* what;
    };
    // A value needs all nine commas, even when nothing stands between them. An empty item is
    // accepted for a number but not for the kind.
    const Case cases[] = {
        {"A,a4,38.1,63.5,3,7,15.1,7.2,66,38.1", true, "a kind in lower case"},
        {"A,X,1,1,1,1,1,1,1,1", false, "a kind outside U, L, A, P, M"},
        {"A,,1,1,1,1,1,1,1,1", false, "no kind"},
        {"A,L,1,1,1,1,1,1,1", false, "a comma missing"},
        {"A,L,1.2.3,1,1,1,1,1,1,1", false, "two decimal points"},
        {"A,L,1x,1,1,1,1,1,1,1", false, "a letter in a number"},
        {"A,L,-1,1,1,1,1,1,1,1", false, "a sign"},
        {"A,L,,,,,,,,", true, "empty items"},
        {"=\tA ; ,L,1 ;,1\t,1,1,1,1,1,1;", true, "blanks, tabs, '=' and ';' around items"},
        {"", false, "an empty value"},
    };
    for (const Case& c : cases) EXPECT_EQ(parseLabelStock("K", c.value).has_value(), c.valid) << c.what;

    // An empty measure becomes 0, while an empty count becomes 1, so a stock always has at least
    // one row and one column.
    const auto empty = parseLabelStock("K", "A,L,,,,,,,,");
    EXPECT_EQ(empty->across, 1);  // an empty count is 1
    EXPECT_EQ(empty->down, 1);
    EXPECT_EQ(empty->height, 0);
    // Trimming works on both ends of each item: the leading '=' and tab leave the description "A",
    // and the trailing ';' of the last item leaves 1, which is a record height of 100.
    const auto spaced = parseLabelStock("K", "=\tA ; ,L,1 ;,1\t,1,1,1,1,1,1;");
    EXPECT_EQ(spaced->description, "A");
    EXPECT_EQ(spaced->height, 100);
    EXPECT_EQ(spaced->recordHeight, 100);
}

TEST(LabelStocks, LimitsOfCountsMeasuresAndTexts) {
    // Values out of range are fitted instead of refused: 123.45 would be 12345 hundredths and
    // stops at 9999, and 1500 rows stop at 999.
    const auto s = parseLabelStock("A-very-long-stock-name", std::string(30, 'd') + ",U,123.45,0.005,0,1500,1,1,1,1");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, "A-very-long-sto");            // 15 characters
    EXPECT_EQ(s->description, std::string(25, 'd'));  // 25 characters
    EXPECT_EQ(s->height, 9999);                       // capped
    EXPECT_EQ(s->width, 1);                           // 0.5 hundredths go up
    EXPECT_EQ(s->across, 1);                          // 0 counts as 1
    EXPECT_EQ(s->down, 999);                          // cut to 999
    // A4 stocks are millimetres kept in tenths and listed as centimetres.
    const auto a4 = parseLabelStock("A", "Address,A,38.1,63.5,3,7,15.1,7.2,66,38.1");
    // 38.1 mm is kept as 381 tenths. A tenth of a millimetre is a hundredth of a centimetre, so
    // the width 635 can be listed as 6.35 Cm without conversion.
    EXPECT_EQ(a4->height, 381);
    EXPECT_EQ(kz::doc::DescribeLabelStock(*a4), "Address (A4, 3 across, 7 down, 6.35 x 3.81 Cm)");
}

// Gives each test its own stock file and a report whose paper, width and orientation are known
// beforehand, so a change made by a stock can be told from a value it left alone.
struct LabelReport : ::testing::Test {
    kz::test::TempDir dir;
    kz::CKzComposite model;
    kz::CKzDoc doc;
    std::string file;
    // Paper number, width and length in tenths of a millimetre. The first is Letter, with 2794 for
    // 11 inches; the second is a printer's slightly inexact A4, whose nominal size is 2100 by
    // 2970.
    const std::vector<kz::printers::PaperSize> printer{{1, 2159, 2794}, {9, 2102, 2969}};

    void SetUp() override {
        file = (dir / "kzlabels.ini").string();
        // The BAD line has an unknown kind and too few items, so it serves both as a stock that
        // can't be applied and as one the list must leave out.
        std::ofstream(file) << "[Labels]\nLTR=Address,L,1,2.625,3,10,0.5,0.19,2.75,1\n"
                               "A4=Address,A,38.1,63.5,3,7,15.1,7.2,66,38.1\n"
                               "A4X=Address,A,38.1,63.5,3,7,15.1,7.2,66,38.1\n"
                               "PIN=Form,P,0.94,3.5,2,1,0,8,3.63,1\nBAD=Broken,Q,1\n";
        // Drops what the profile reader may still hold, so that the tests read the file just
        // written.
        kz::profile::clearCache();
        doc.NewEmptyReport();
        doc.settings[kz::kRsPageLength] = 3556;  // legal until a stock says otherwise
        doc.settings[kz::kRsPageWidth] = 2159;
        doc.settings[kz::kRsLandscape] = 1;
    }
};

TEST_F(LabelReport, ALetterStockSetsTheLayoutAndThePrintersPaper) {
    doc.measuringSystem = 1;
    // With the report in inches, the stock's hundredths go into the settings unchanged. The false
    // asks for records to run across before they run down.
    ASSERT_TRUE(kz::doc::ApplyLabelStock(doc, "LTR", false, printer, file));
    EXPECT_EQ(doc.labelStockName, "LTR");
    EXPECT_EQ(doc.settings[kz::kRsRecordWidth], 275);
    EXPECT_EQ(doc.settings[kz::kRsRecordHeight], 100);
    // The single side margin of 0.19 serves left and right alike, and the top margin of 0.5 serves
    // the bottom too.
    EXPECT_EQ(doc.settings[kz::kRsLeftMargin], 19);
    EXPECT_EQ(doc.settings[kz::kRsRightMargin], 19);
    EXPECT_EQ(doc.settings[kz::kRsTopMargin], 50);
    EXPECT_EQ(doc.settings[kz::kRsBottomMargin], 50);
    EXPECT_EQ(doc.settings[kz::kRsLandscape], 0);
    EXPECT_EQ(doc.settings[kz::kRsPageLength], 2794);
    // The setting holds the count less one, so three across is stored as 2. The page then stays a
    // single column.
    EXPECT_EQ(doc.settings[kz::kRsRecordsAcrossMinus1], 2);  // across first
    EXPECT_EQ(doc.settings[kz::kRsColumnsAcross], 1);
    EXPECT_FALSE(kz::doc::IsLabelOrderDown(doc));
    // Down first: one record a line, three columns.
    ASSERT_TRUE(kz::doc::ApplyLabelStock(doc, "LTR", true, printer, file));
    // The same three labels are now columns: one record across is stored as 0 and the column count
    // takes the 3. Both settings must change together, or the first call's layout would mix with
    // the second.
    EXPECT_EQ(doc.settings[kz::kRsRecordsAcrossMinus1], 0);
    EXPECT_EQ(doc.settings[kz::kRsColumnsAcross], 3);
    EXPECT_TRUE(kz::doc::IsLabelOrderDown(doc));
}

TEST_F(LabelReport, A4PaperOnlyWithinThreeTenthsOfAMillimetre) {
    doc.measuringSystem = 0;  // centimetres: the A4 stock's own unit
    ASSERT_TRUE(kz::doc::ApplyLabelStock(doc, "A4", false, printer, file));
    EXPECT_EQ(doc.settings[kz::kRsPageLength], 2969);  // 0.1 mm off: taken
    EXPECT_EQ(doc.settings[kz::kRsRecordWidth], 660);
    // The first stock has replaced the page length, so the legal length is put back to show
    // whether the next call touches it.
    doc.settings[kz::kRsPageLength] = 3556;
    const std::vector<kz::printers::PaperSize> farOff{{9, 2104, 2970}};  // 0.4 mm off
    // The length matches A4 exactly, but the width of 2104 is 4 tenths from 2100, and that alone
    // rules the paper out. The call still succeeds, because only the paper is left as it was.
    ASSERT_TRUE(kz::doc::ApplyLabelStock(doc, "A4X", false, farOff, file));
    EXPECT_EQ(doc.settings[kz::kRsPageLength], 3556);
}

TEST_F(LabelReport, PinFeedFormsCentreTheirLabelsAndUnknownStocksFail) {
    doc.measuringSystem = 1;
    ASSERT_TRUE(kz::doc::ApplyLabelStock(doc, "PIN", false, printer, file));
    // For this kind the side item, 8 inches, acts as the width of the form. Two labels across take
    // one step of 363 plus one label of 350, leaving 87, and half of that is cut to 43.
    EXPECT_EQ(doc.settings[kz::kRsTopMargin], 3);      // (100 - 94) / 2
    EXPECT_EQ(doc.settings[kz::kRsLeftMargin], 43);    // (800 - 363 - 350) / 2
    EXPECT_EQ(doc.settings[kz::kRsPageLength], 3556);  // the paper is kept
    EXPECT_FALSE(kz::doc::ApplyLabelStock(doc, "BAD", false, printer, file));
    EXPECT_FALSE(kz::doc::ApplyLabelStock(doc, "NONE", false, printer, file));
    // A stock that is invalid or not in the file leaves the name of the last one applied.
    EXPECT_EQ(doc.labelStockName, "PIN");
    EXPECT_FALSE(kz::doc::ApplyLabelStock(doc, "", false, printer, file));
    // An empty name also returns false, but it clears the stored name, which makes it the way to
    // remove a stock.
    EXPECT_EQ(doc.labelStockName, "");
    // The list has the valid stocks in file order.
    std::vector<std::string> names;
    for (const LabelStock& s : kz::doc::ReadLabelStocks(file)) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"LTR", "A4", "A4X", "PIN"}));
}

TEST_F(LabelReport, AReportDefinitionsLabelKeyAppliesTheStock) {
    // The script's key carries only a stock name, so the file comes from this shared path. It is
    // set back straight after the read, before the checks, so later tests don't look in this
    // test's directory.
    kz::doc::setLabelsFilePath(file);
    doc.measuringSystem = 1;
    kz::test::writeFile(dir / "labels.spt", "[RecordFormat]\nAveryLabel=LTR\n");
    kz::doc::ModelScriptHost host(doc, model);
    kz::doc::ScriptResult result;
    EXPECT_EQ(kz::doc::ReadReportScript(doc, dir / "labels.spt", host, &result), kz::Outcome::Done);
    kz::doc::setLabelsFilePath("kzlabels.ini");
    EXPECT_EQ(doc.labelStockName, "LTR");
    EXPECT_EQ(doc.settings[kz::kRsRecordWidth], 275);
    EXPECT_FALSE(kz::doc::IsLabelOrderDown(doc));
}

TEST(LabelStocks, TheShippedFileReadsWhole) {
    const std::string file = kz::test::sourceFile("resources/labels/kzlabels.ini").string();
    const auto stocks = kz::doc::ReadLabelStocks(file);
    // Invalid lines are dropped from the list without an error, so only equal counts show that no
    // key of the shipped file was refused.
    EXPECT_EQ(stocks.size(), kz::profile::keysOf(file, "Labels").size());
    // Two empty results would also be equal, so a minimum is needed to notice a file that wasn't
    // found.
    EXPECT_GE(stocks.size(), 10u);
}

}  // namespace
