// Band-line geometry and the conversion of old reports.
#include <gtest/gtest.h>

#include "model/field_entry.h"
#include "run/layout/old_report.h"
#include "run/layout/run_layout.h"

namespace kz::run {
namespace {

TEST(Geometry, AnEmptyReportIsAStackOfSixthInchLines) {
    RunLayout layout;
    layout.finish();
    RecalcBandLines(layout, false, -1);
    EXPECT_EQ(layout.lines[0].height, 16);
    EXPECT_EQ(layout.lines[0].bottom, 15);
    EXPECT_EQ(layout.lines[256].bottom, 257 * 16 - 1);
}

TEST(Geometry, AnAutomaticLineIsAsHighAsItsTallestTextAndItsDeepestDescent) {
    RunLayout layout;
    layout.lines[0].band = kRecord;
    RunObject small, big;
    small.kind = big.kind = ObjectKind::Field;
    small.top = 0, small.bottom = 16, small.descent = 3, small.pointSize = 120;
    big.top = 0, big.bottom = 27, big.descent = 6, big.pointSize = 200, big.left = 100;
    layout.objects = {small, big};
    layout.finish();
    RecalcBandLines(layout, false, -1);
    EXPECT_EQ(layout.lines[0].height, 27);
    EXPECT_EQ(layout.lines[0].bottom - layout.lines[0].baseline, 6);
    // The objects sit on the baseline.
    EXPECT_EQ(layout.objects[0].bottom, layout.lines[0].baseline + 3);
    EXPECT_EQ(layout.objects[1].bottom, layout.lines[0].baseline + 6);
    EXPECT_EQ(layout.lines[1].bottom, layout.lines[0].bottom + 16);
}

TEST(Geometry, AFixedLineKeepsItsHeightUnlessItsTextNeedsMore) {
    RunLayout layout;
    layout.lines[0].band = kRecord;
    layout.lines[0].heightUnit = 1;
    layout.lines[0].fixedHeight = 360;  // half an inch: 48 pixels
    layout.finish();
    RecalcBandLines(layout, false, -1);
    EXPECT_EQ(layout.lines[0].height, 48);
    EXPECT_EQ(GetLineFixedHeight(layout, 0, 0), 360);
    layout.lines[0].fixedHeight = 0;
    EXPECT_EQ(GetLineFixedHeight(layout, 0, 0), 1);  // at least 1
    layout.lines[1].heightUnit = 2;
    layout.lines[1].fixedHeight = 50;  // hundredths of an inch
    EXPECT_EQ(GetLineFixedHeight(layout, 1, 0), 360);

    // Text taller than the line makes it grow.
    RunLayout tall;
    tall.lines[0].band = kRecord;
    tall.lines[0].heightUnit = 1;
    tall.lines[0].fixedHeight = 72;  // 10 pixels
    RunObject text;
    text.kind = ObjectKind::Text;
    text.top = 0, text.bottom = 30, text.descent = 5;
    tall.objects = {text};
    tall.finish();
    RecalcBandLines(tall, false, -1);
    EXPECT_EQ(tall.lines[0].height, 25);
    EXPECT_EQ(tall.lines[0].fixedHeight, 188);
}

TEST(Geometry, ABoxAsHighAsItsAutomaticLineSpansItWhenTheLineGrows) {
    RunLayout layout;
    layout.lines[0].band = kRecord;
    layout.lines[1].band = kRecord;
    RunObject text, box, flat, shortBox;
    text.kind = ObjectKind::Text;
    text.line = 1, text.top = 0, text.bottom = 16, text.descent = 3;
    box.kind = ObjectKind::Box;
    box.line = 1;
    flat.kind = ObjectKind::Line;
    flat.edges = 0x80;
    flat.line = 1;
    shortBox = box;
    shortBox.left = 50;
    layout.objects = {text, box, flat, shortBox};
    layout.finish();
    RecalcBandLines(layout, false, -1);
    const RunLine& l = layout.lines[1];
    // Placed as high as the line: the first box and the line span it.
    for (RunObject& o : layout.objects)
        if (o.kind != ObjectKind::Text) o.top = l.bottom - l.height + 1, o.bottom = l.bottom;
    layout.objects[3].top += 4;  // four pixels short of the line's top
    RecalcBandLines(layout, false, -1);
    // The text grows: the spanning box follows, the short one keeps its height.
    layout.objects[0].top = 0, layout.objects[0].bottom = 40;
    RecalcBandLines(layout, false, -1);
    EXPECT_EQ(l.height, 40);
    const RunObject& spanning = layout.objects[1];
    EXPECT_TRUE(spanning.spans);
    EXPECT_EQ(spanning.bottom, l.bottom);
    EXPECT_EQ(spanning.top, l.bottom - l.height + 1);
    const RunObject& line = layout.objects[2];
    EXPECT_EQ(line.top, line.bottom) << "a horizontal line stays flat";
    const RunObject& shortOne = layout.objects[3];
    EXPECT_FALSE(shortOne.spans);
    EXPECT_EQ(shortOne.bottom - shortOne.top + 1, 12);
}

TEST(OldReports, PaperSizes) {
    struct Case {
        int oldCode;
        int stored;
        int measure;
        bool landscape;
        int code, length, width;
    };
    const Case cases[] = {
        {4, 0, 1, false, kPaperLegal, 3556, 2159},    // old legal
        {6, 0, 1, false, kPaperA4, 2970, 2100},       // old A4
        {7, 0, 1, false, kPaperLetter, 2794, 2159},   // unknown old code: letter
        {0, 850, 1, true, kPaperLetter, 2794, 2159},  // letter is tested before legal
        {0, 1400, 1, false, kPaperLegal, 3556, 2159},  {1, 2970, 0, false, kPaperA4, 2970, 2100},
        {2, 1234, 0, false, kPaperLetter, 2794, 2159},  // no match: letter
        {0, 5, 1, false, kPaperExecutive, 2670, 1840},  // a stored 5 stands for executive's length
        {0, 1100, 3, false, kPaperLetter, 2794, 2159},  // another measure matches nothing
    };
    for (const Case& c : cases) {
        PaperSize p = DetectPaperSize(c.oldCode, c.stored, c.measure, c.landscape);
        EXPECT_EQ(p.paperCode, c.code) << c.oldCode << " " << c.stored;
        EXPECT_EQ(p.pageLength, c.length) << c.oldCode << " " << c.stored;
        EXPECT_EQ(p.pageWidth, c.width) << c.oldCode << " " << c.stored;
    }
}

TEST(OldReports, PicturesStylesAndPitches) {
    EXPECT_EQ(ConvertOldFieldPicture(kFfDate, 2, 1), 0x2100u);
    EXPECT_EQ(ConvertOldFieldPicture(kFfDate, 3, 3), 0x8100u);
    EXPECT_EQ(ConvertOldFieldPicture(kFfDate, 0x0305, 0), 0x0305u);  // aligned already
    EXPECT_EQ(ConvertOldFieldPicture(kFfNumeric, 5, 0), 0x3005u);
    EXPECT_EQ(ConvertOldFieldPicture(0, 0x10, 0), 0x10u);
    EXPECT_EQ(ConvertOldFontStyle(2), 4u);  // underline stored as 2
    EXPECT_EQ(ConvertOldFontStyle(4 | 8), 2u | 8u);
    EXPECT_EQ(CompressedCharsPerInch(3), 10);
    EXPECT_EQ(CompressedCharsPerInch(31), 10);
    EXPECT_EQ(CompressedCharsPerInch(17), 17);
    EXPECT_EQ(PointSizeForPitch(17), 70);
    EXPECT_EQ(PointSizeForPitch(12), 100);
    EXPECT_EQ(PointSizeForPitch(10), 120);
}

TEST(OldReports, PositionsFollowTheScreenResolution) {
    SavedPosition o{100, 199, 40, 20, true};
    std::span<SavedPosition> one(&o, 1);
    RescaleObjectPositions(one, 96, 96, 10, 6, 96, 96);  // saved here: unchanged
    EXPECT_EQ(o.left, 100);
    EXPECT_EQ(o.column, 40);
    RescaleObjectPositions(one, 0, 0, 10, 6, 96, 96);  // no stored resolution: never divides, unchanged
    EXPECT_EQ(o.right, 199);
    RescaleObjectPositions(one, 120, 120, 10, 6, 96, 96);
    EXPECT_EQ(o.left, 100 * 10 / 12);
    EXPECT_EQ(o.column, 40 * 16 / 20);
    EXPECT_EQ(o.lineHeight, 16);
}

}  // namespace
}  // namespace kz::run
