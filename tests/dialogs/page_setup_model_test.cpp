// The paper list of the page dialogs and Page Setup's decisions: lines of
// the printer's names or of the program's texts, found by paper code (the
// program's texts leave out codes above 68, so positions stop pairing);
// too many papers or none; the user-defined paper's size; the margins
// checked against the paper as it is turned, a refusal changing nothing.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "dialogs/layout/page_setup_dialog.h"
#include "dialogs/layout/page_setup_model.h"
#include "dialogs_test_support.h"
#include "document/kz_doc.h"
#include "platform/ui/text.h"

namespace kz::layout {
namespace {

std::vector<PrinterPaper> numbered(std::initializer_list<int> codes, bool named) {
    std::vector<PrinterPaper> papers;
    for (int code : codes)
        papers.push_back({static_cast<std::uint16_t>(code), named ? "Paper " + std::to_string(code) : "", 2100, 2970});
    return papers;
}

TEST(PaperList, LinesPairWithTheirCodesNotTheirPositions) {
    PaperList named;
    named.FillPaperSizeList(numbered({1, 9, 70, 5}, true));
    ASSERT_EQ(named.lines().size(), 4u);
    EXPECT_TRUE(named.haveSizes());
    EXPECT_EQ(named.lines()[2].name, "Paper 70");
    EXPECT_EQ(named.PaperIndex(5), 3);

    // Without the printer's names: the program's texts, no line for code 70,
    // so the paper after it is one line up from its place in the printer's list.
    PaperList texts;
    texts.FillPaperSizeList(numbered({1, 9, 70, 5, 50}, false));
    ASSERT_EQ(texts.lines().size(), 4u);
    EXPECT_FALSE(texts.haveSizes());
    EXPECT_EQ(texts.lines()[0].name, "Letter 8 1/2 x 11 in");
    EXPECT_EQ(texts.lines()[1].name, "A4 210 x 297 mm");
    EXPECT_EQ(texts.PaperIndex(5), 2);
    EXPECT_EQ(texts.lines()[2].name, "Legal 8 1/2 x 14 in");
    EXPECT_EQ(texts.lines()[3].name, "");  // 42 to 68 have no text
    EXPECT_EQ(texts.PaperIndex(70), 0);
    EXPECT_FALSE(texts.contains(70));
    // The size of a line without one is its code's standard size.
    EXPECT_EQ(texts.sizeOf(2), (std::pair{2159, 3556}));
}

TEST(PaperList, TooManyPapersGiveAnEnabledEmptyListAndNoneADisabledOne) {
    std::vector<PrinterPaper> many(70, PrinterPaper{1, "Letter", 2159, 2794});
    PaperList list;
    list.FillPaperSizeList(many);
    EXPECT_TRUE(list.lines().empty());
    EXPECT_TRUE(list.enabled());
    list.FillPaperSizeList({});
    EXPECT_FALSE(list.enabled());
}

TEST(PaperList, TheUserDefinedPaperShowsItsSizeInTheReportsUnit) {
    PaperList list;
    list.FillPaperSizeList({{1, "Letter", 2159, 2794}, {kUserPaper, "Custom", 1270, 2540}});
    EXPECT_EQ(list.ShowUserPaperSize(1, false), "User defined: 5.00 x 10.00 inches");
    EXPECT_EQ(list.ShowUserPaperSize(1, true), "User defined: 12.70 x 25.40 centimeters");
    EXPECT_EQ(list.ShowUserPaperSize(0, false), "");
}

struct PageSetupFixture : ::testing::Test {
    CKzDoc doc;
    PaperList papers;
    void SetUp() override {
        doc.InitReportDefaults();  // letter, half-inch margins
        papers.FillPaperSizeList({{1, "Letter", 2159, 2794}, {5, "Legal", 2159, 3556}, {9, "A4", 2100, 2970}});
    }
};

TEST_F(PageSetupFixture, StartsOnTheReportsPaperAndStoresTheChoice) {
    doc.settings[kRsPageWidth] = 2100;
    doc.settings[kRsPageLength] = 2970;
    PageSetupModel model(doc, papers);
    PageSetupValues v = model.start();
    EXPECT_EQ(v.paper, 2);
    EXPECT_FALSE(v.landscape);
    EXPECT_EQ(v.top, "0.50");

    v.paper = 1;
    v.landscape = true;
    v.left = "1.25";
    ASSERT_FALSE(model.apply(v));
    EXPECT_TRUE(model.changed());
    EXPECT_TRUE(doc.modified);
    EXPECT_EQ(doc.settings[kRsPageLength], 3556);
    EXPECT_EQ(doc.settings[kRsPageWidth], 2159);
    EXPECT_EQ(doc.settings[kRsLandscape], 1);
    EXPECT_EQ(doc.settings[kRsLeftMargin], 125);
    EXPECT_EQ(doc.content.paperName, "Legal");

    // The same values again change nothing.
    PageSetupModel again(doc, papers);
    doc.modified = false;
    ASSERT_FALSE(again.apply(again.start()));
    EXPECT_FALSE(again.changed());
    EXPECT_FALSE(doc.modified);
}

// A report whose numbers take the comma shows its margins with the comma
// in the dialog, and takes them back so: OK on them changes nothing, a
// margin typed with the comma is stored.
TEST_F(PageSetupFixture, MarginsShowTheReportsDecimalCharacter) {
    fields::test::useSourceTemplates();
    doc.content.formats.decimal = ',';
    doc.settings[kRsLeftMargin] = 125;
    const ReportSettings before = doc.settings;
    std::string shown;
    fields::test::whenModal("CommonPageSetupDlg", [&](QDialog* d) {
        for (int id : {kIdTopMargin, kIdBottomMargin, kIdLeftMargin, kIdRightMargin})
            shown += ui::fromQt(fields::test::at<QLineEdit>(d, id)->text()) + " ";
        fields::test::click(d, 1);
    });
    EXPECT_FALSE(runPageSetup(nullptr, doc, papers));
    EXPECT_EQ(shown, "0,50 0,50 1,25 0,50 ");
    EXPECT_EQ(doc.settings.word, before.word);

    fields::test::whenModal("CommonPageSetupDlg", [&](QDialog* d) {
        auto* top = fields::test::at<QLineEdit>(d, kIdTopMargin);
        top->selectAll();
        QTest::keyClicks(top, "0,75");
        fields::test::click(d, 1);
    });
    EXPECT_TRUE(runPageSetup(nullptr, doc, papers));
    EXPECT_EQ(doc.settings[kRsTopMargin], 75);
}

// OK on the page as it opened leaves the report as it was: a report that
// names no paper is not given the name of the line it opened on, and one
// that names its paper otherwise keeps that name. A paper chosen, even one
// of the same size, brings its name.
TEST_F(PageSetupFixture, OkOnAnUnchangedPageKeepsThePapersName) {
    papers.FillPaperSizeList({{1, "Letter", 2159, 2794}, {2, "Letter Small", 2159, 2794}, {5, "Legal", 2159, 3556}});
    const struct Case {
        const char* stored;
        int line;  // -1: the line the dialog opens on
        const char* name;
        bool changed;
    } cases[] = {
        {"", -1, "", false},
        {"Letter 8 1/2 x 11 in", -1, "Letter 8 1/2 x 11 in", false},
        {"", 1, "Letter Small", true},
        {"Letter", 2, "Legal", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + std::to_string(c.line));
        doc.InitReportDefaults();
        doc.content.paperName = c.stored;
        doc.modified = false;
        const ReportSettings before = doc.settings;
        PageSetupModel model(doc, papers);
        PageSetupValues v = model.start();
        ASSERT_EQ(v.paper, 0);
        if (c.line >= 0) v.paper = c.line;
        ASSERT_FALSE(model.apply(v));
        EXPECT_EQ(doc.content.paperName, c.name);
        EXPECT_EQ(model.changed(), c.changed);
        EXPECT_EQ(doc.modified, c.changed);
        if (!c.changed) {
            EXPECT_EQ(doc.settings.word, before.word);
        }
    }
}

TEST_F(PageSetupFixture, MarginsAreCheckedAgainstThePaperAsItIsTurned) {
    struct Case {
        const char *top, *bottom, *left, *right;
        bool landscape, metric;
        unsigned message;
        int control;
    } cases[] = {
        {"5.50", "5.50", "0.50", "0.50", false, false, 762, kIdTopMargin},  // 11 inches of letter
        {"5.49", "5.50", "0.50", "0.50", false, false, 0, 0},
        {"4.25", "4.25", "0.50", "0.50", true, false, 762, kIdTopMargin},  // turned: 8.5 inches high
        {"0.50", "0.50", "5.49", "5.50", true, false, 0, 0},
        {"0.50", "0.50", "4.25", "4.25", false, false, 763, kIdLeftMargin},
        {"0.50", "x", "0.50", "0.50", false, false, 647, kIdBottomMargin},
        {"0.50", "0.50", "0.50", "", false, false, 647, kIdRightMargin},
        {"14.00", "13.93", "1.00", "1.00", false, true, 0, 0},  // centimetres: 27.94 is the page
        {"14.00", "13.94", "1.00", "1.00", false, true, 762, kIdTopMargin},
    };
    for (const Case& c : cases) {
        doc.measuringSystem = c.metric ? 2 : 1;
        const ReportSettings before = doc.settings;
        PageSetupModel model(doc, papers);
        PageSetupValues v = model.start();
        ASSERT_EQ(v.paper, 0);
        v.top = c.top, v.bottom = c.bottom, v.left = c.left, v.right = c.right, v.landscape = c.landscape;
        const std::optional<LayoutRefusal> refused = model.apply(v);
        EXPECT_EQ(refused ? refused->message : 0u, c.message) << c.top << " " << c.bottom << " " << c.left;
        if (!refused) {
            doc.settings = before;
            continue;
        }
        EXPECT_EQ(refused->control, c.control);
        EXPECT_EQ(doc.settings.word, before.word);
    }
}

}  // namespace
}  // namespace kz::layout
