// The conversions of reports saved by older revisions: paper codes and
// lengths, field pictures, font styles and pitches, positions saved at
// another screen resolution.
#include <gtest/gtest.h>

#include "document/old_report.h"
#include "model/field_entry.h"

namespace kz::doc {
namespace {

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
}  // namespace kz::doc
