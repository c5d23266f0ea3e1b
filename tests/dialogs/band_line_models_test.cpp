// The band-line dialogs' decisions over a band-line table of their own:
// the count of new lines and its limit, where new lines go, new-page lines
// refused in page-level bands, heights between their units, what OK writes
// into the selected lines and the width a line is justified in.
#include <gtest/gtest.h>

#include "dialogs/layout/band_line_models.h"
#include "document/kz_doc.h"
#include "run/layout/run_layout.h"

namespace kz::layout {
namespace {

// Page header, two record lines, summary.
void fourLines(CKzDoc& doc) {
    const std::uint8_t bands[] = {doc::kBandPageHeader, doc::kBandRecord, doc::kBandRecord, doc::kBandSummary};
    for (std::size_t i = 0; i < 4; ++i) doc.bandLines[i].band = bands[i];
    doc.UpdateLastBandLine();
}

TEST(BandLineModels, TheCountOfNewLinesIsHeldToTheTable) {
    CKzDoc doc;
    struct Case {
        const char* text;
        int lastLine;
        unsigned message;
    } cases[] = {{"1", 0, 0},    {"255", 0, 0},  {"0", 0, 733},   {"", 0, 733},
                 {"x2", 0, 733}, {"-1", 0, 733}, {"3", 253, 725}, {"2", 253, 0}};
    for (const Case& c : cases) {
        doc.lastBandLine = c.lastLine;
        int count = 0;
        EXPECT_EQ(checkLineCount(c.text, doc, &count), c.message) << c.text;
        if (c.message == 0) {
            EXPECT_EQ(std::to_string(count), c.text);
        }
    }
}

TEST(BandLineModels, NewLinesGoAboveBelowOrWhereTheirBandBelongs) {
    CKzDoc doc;
    fourLines(doc);
    CreateLinesChoice c = createLinesStart(doc, 1);
    EXPECT_EQ(c.placement, LinePlacement::Above);
    EXPECT_EQ(kBandListCodes[static_cast<std::size_t>(c.bandItem)], doc::kBandRecord);
    EXPECT_EQ(placeOfChoice(doc, c, 1), 1);
    c.placement = LinePlacement::Below;
    EXPECT_EQ(placeOfChoice(doc, c, 1), 2);
    EXPECT_EQ(bandOfChoice(doc, c, 1), doc::kBandRecord);
    // A chosen band: after its last line, or where it belongs in band order.
    c.placement = LinePlacement::SelectBand;
    c.bandItem = 4;  // record
    EXPECT_EQ(placeOfChoice(doc, c, 1), 3);
    c.bandItem = 5;  // group header 1: between the page header and the records
    EXPECT_EQ(placeOfChoice(doc, c, 1), 1);
    // Below the last line the cursor stands on no line: only a band can be chosen.
    const CreateLinesChoice past = createLinesStart(doc, 4);
    EXPECT_FALSE(past.besideOffered);
    EXPECT_EQ(past.placement, LinePlacement::SelectBand);
    EXPECT_EQ(kBandListCodes[static_cast<std::size_t>(past.bandItem)], doc::kBandSummary);
}

TEST(BandLineModels, NewPageLinesAreRefusedInPageLevelBands) {
    CKzDoc doc;
    EXPECT_EQ(checkNewPageBand(doc, doc::kBandPageHeader, true), 734u);
    EXPECT_EQ(checkNewPageBand(doc, doc::kBandPageFooter, true), 734u);
    EXPECT_EQ(checkNewPageBand(doc, doc::kBandPageHeader, false), 0u);
    EXPECT_EQ(checkNewPageBand(doc, doc::kBandRecord, true), 0u);
    EXPECT_EQ(checkNewPageBand(doc, 20, true), 0u);
    doc.groups[0].flags1 = 0x10;  // group header 1 repeats on every page
    EXPECT_EQ(checkNewPageBand(doc, 20, true), 734u);
}

TEST(BandLineModels, HeightsFollowTheirUnit) {
    EXPECT_EQ(formatLineHeight(1, 360), "36.0");
    EXPECT_EQ(formatLineHeight(2, 50), "0.50");
    EXPECT_EQ(parseLineHeight(1, " 36.0"), 360);
    EXPECT_EQ(parseLineHeight(2, "1.5"), 150);
    EXPECT_EQ(parseLineHeight(2, "-0.25"), -25);
    EXPECT_EQ(parseLineHeight(2, "1.x"), std::nullopt);
    EXPECT_EQ(parseLineHeight(2, ""), std::nullopt);

    struct Case {
        int from;
        const char* text;
        bool metric;
        int tallest;
        int to;
        const char* shown;
    } cases[] = {
        {2, "0.50", false, 0, 1, "36.0"},  // half an inch in points
        {1, "36.0", false, 0, 2, "0.50"}, {0, "", false, 0, 2, "0.17"},   {0, "", true, 0, 2, "0.41"},
        {0, "", false, 0, 1, "12.0"},     {0, "", false, 240, 1, "24.0"}, {0, "", false, 240, 2, "0.33"},
        {2, "1.00", true, 0, 1, "28.3"},  // a centimetre in points
    };
    for (const Case& c : cases) {
        BandLineProps p;
        p.unit = c.from;
        p.heightText = c.text;
        p.metric = c.metric;
        switchHeightUnit(p, c.to, c.tallest);
        EXPECT_EQ(p.unit, c.to);
        EXPECT_EQ(p.heightText, c.shown) << c.from << " " << c.text;
    }
}

// With snap to grid on a proposed or converted height is whole report
// lines; the spin button steps a point (a line when snapping) or 0.10,
// within 0 and 99.99 inches' worth.
TEST(BandLineModels, HeightsSnapToReportLinesAndStepWithinTheirRange) {
    struct Switch {
        int from;
        const char* text;
        int to;
        const char* shown;
    } switches[] = {
        {0, "", 1, "12.0"},      // one line at six lines per inch
        {2, "0.40", 1, "24.0"},  // 28.8 points: nearer two lines
        {1, "30.0", 2, "0.50"},  // 2.5 lines: three
        {0, "", 2, "0.17"},
    };
    for (const Switch& c : switches) {
        BandLineProps p;
        p.unit = c.from;
        p.heightText = c.text;
        p.snapLinesPerInch = 6;
        switchHeightUnit(p, c.to, 0);
        EXPECT_EQ(p.heightText, c.shown) << c.from << " " << c.text;
    }
    struct Step {
        int unit;
        const char* text;
        int direction;
        int snap;
        const char* shown;  // nullptr: no step
    } steps[] = {
        {2, "0.50", 1, 0, "0.60"},      {2, "0.05", -1, 0, "0.00"}, {2, "0.00", -1, 0, nullptr},
        {2, "99.95", 1, 0, "99.99"},    {1, "12.0", 1, 0, "13.0"},  {1, "12.0", 1, 6, "24.0"},
        {1, "13.0", -1, 6, "12.0"},     {1, "0.0", -1, 6, nullptr}, {1, "7199.2", 1, 0, nullptr},
        {2, "abc", 1, 0, nullptr},      {0, "", 1, 0, nullptr},
    };
    for (const Step& c : steps) {
        BandLineProps p;
        p.unit = c.unit;
        p.heightText = c.text;
        p.snapLinesPerInch = c.snap;
        const bool stepped = stepLineHeight(p, c.direction);
        EXPECT_EQ(stepped, c.shown != nullptr) << c.unit << " " << c.text << " " << c.direction;
        if (c.shown) {
            EXPECT_EQ(p.heightText, c.shown) << c.unit << " " << c.text;
        }
    }
}

TEST(BandLineModels, OkWritesEverySelectedLineOrRefusesWithTheMessage) {
    CKzDoc doc;
    fourLines(doc);
    doc.bandLines[1].flags = 0x04;  // selected
    doc.bandLines[2].flags = 0x04;
    BandLineProps p = bandLinePropsOf(doc, 1);
    ASSERT_EQ(p.lines, (std::vector<int>{1, 2}));
    EXPECT_FALSE(p.single);
    EXPECT_EQ(p.lineText, "Multiple");
    EXPECT_EQ(p.bandText, "Record");

    const std::vector<doc::BandLine> before = doc.bandLines;
    BandLineProps bad = p;
    bad.unit = 2;
    bad.heightText = "-1";
    EXPECT_EQ(applyBandLineProps(doc, bad), 629u);
    bad = p;
    bad.conditionField = kHeadingChosen;
    EXPECT_EQ(applyBandLineProps(doc, bad), 631u);
    EXPECT_EQ(doc.bandLines[1].heightUnit, before[1].heightUnit);
    EXPECT_FALSE(doc.modified);

    p.unit = 1;
    p.heightText = "18.5";
    p.conditionField = 3;
    p.printWhenFalse = true;
    ASSERT_EQ(applyBandLineProps(doc, p), 0u);
    for (int i : {1, 2}) {
        const doc::BandLine& l = doc.bandLines[static_cast<std::size_t>(i)];
        EXPECT_EQ(l.heightUnit, 1);
        EXPECT_EQ(l.fixedHeight, 185);
        EXPECT_EQ(l.conditionField, 3);
        EXPECT_EQ(l.flags & run::kLineInvert, run::kLineInvert);
        EXPECT_EQ(l.flags & run::kLineNewPage, 0);  // several lines: New Page is not theirs
    }
    EXPECT_TRUE(doc.modified);

    // One line of the page header cannot become a new-page line.
    for (auto& l : doc.bandLines) l.flags = 0;
    doc.bandLines[0].flags = 0x04;
    BandLineProps header = bandLinePropsOf(doc, 0);
    ASSERT_TRUE(header.single);
    header.newPage = true;
    EXPECT_EQ(applyBandLineProps(doc, header), 734u);
    EXPECT_EQ(doc.bandLines[0].flags & run::kLineNewPage, 0);
}

TEST(BandLineModels, RecordLinesAcrossJustifyInTheRecordWidth) {
    CKzDoc doc;
    fourLines(doc);
    UnitMetrics m;
    doc.lineColumns = 75;
    const int page = columnsToPixels(m, 75);
    EXPECT_EQ(justifyWidth(doc, 1, m), page);
    doc.settings[kRsRecordsAcrossMinus1] = 1;
    doc.settings[kRsRecordWidth] = 250;  // 2.50 inches
    EXPECT_EQ(justifyWidth(doc, 1, m), 240);
    EXPECT_EQ(justifyWidth(doc, 0, m), page);  // the page header keeps the page's width
}

}  // namespace
}  // namespace kz::layout
