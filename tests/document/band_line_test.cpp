/*
 * Checks the table of band lines in a document: where it ends, how it is filled, where a new line
 * belongs and what moves when one is inserted. Most tests lay out a table from band codes and then
 * call the document's methods on it. Page-level bands and the report identifier are checked on a
 * plain document.
 */
#include <gtest/gtest.h>

#include "document/kz_doc.h"

using kz::CKzDoc;

using namespace kz::doc;

namespace {
// The layout is reset first so that entries after the given codes are free, and the last index is
// recounted because the codes are written directly.
void setBands(CKzDoc& doc, std::initializer_list<int> codes) {
    doc.ResetReportLayout();
    int i = 0;
    for (int c : codes) doc.bandLines[i++].band = static_cast<std::uint8_t>(c);
    doc.UpdateLastBandLine();
}
}  // namespace

TEST(BandLines, LastLineIndex) {
    CKzDoc doc;
    setBands(doc, {});
    // An empty table also gives 0, so this index alone does not tell it from a table of one line.
    EXPECT_EQ(doc.lastBandLine, 0);
    for (int i = 0; i < 256; ++i) doc.bandLines[i].band = kBandRecord;
    doc.UpdateLastBandLine();
    EXPECT_EQ(doc.lastBandLine, 255);
}

TEST(BandLines, EnsureFillsAnEmptyTable) {
    CKzDoc doc;
    setBands(doc, {});
    EXPECT_TRUE(doc.EnsureBandLine(kBandRecord, 3));
    EXPECT_EQ(doc.lastBandLine, 3);
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(doc.bandLines[i].band, kBandRecord);
    EXPECT_EQ(doc.bandLines[4].band, kBandFree);
    // Index 2 was filled by the call for index 3, so nothing is added and the result is false.
    EXPECT_FALSE(doc.EnsureBandLine(kBandRecord, 2));
}

TEST(BandLines, FindPositionKeepsBandOrder) {
    CKzDoc doc;
    setBands(doc, {5, 10, 60, 60, 77, 73, 70, 110, 120});
    int at = -1;
    EXPECT_TRUE(doc.FindBandLinePos(72, &at, false));
    EXPECT_EQ(at, 6);  // before 70: footers lie in descending order
    EXPECT_TRUE(doc.FindBandLinePos(22, &at, false));
    EXPECT_EQ(at, 2);  // before the first code above 22
    EXPECT_TRUE(doc.FindBandLinePos(kBandRecord, &at, true));
    // The record lines are 2 and 3: true asks for the place after them, 4, and false for the
    // first, 2.
    EXPECT_EQ(at, 4);  // just past the last record line
    EXPECT_TRUE(doc.FindBandLinePos(kBandRecord, &at, false));
    EXPECT_EQ(at, 2);
}

TEST(BandLines, InsertMovesEntriesDown) {
    CKzDoc doc;
    setBands(doc, {5, 60, 120});
    doc.bandLines[1].conditionField = 7;
    int moved = -1;
    doc.onBandLineInserted = [&](int index, int) { moved = index; };
    doc.InsertBandLine(1);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(doc.bandLines[2].band, kBandRecord);
    // The whole entry moves, its condition field included.
    EXPECT_EQ(doc.bandLines[2].conditionField, 7);
    EXPECT_EQ(doc.bandLines[3].band, kBandPageFooter);
    doc.UpdateLastBandLine();
    EXPECT_EQ(doc.lastBandLine, 3);
    EXPECT_TRUE(doc.BandLinesUseField(7));
    EXPECT_FALSE(doc.BandLinesUseField(8));
}

TEST(BandLines, PageLevelBands) {
    CKzDoc doc;
    EXPECT_TRUE(doc.IsPageLevelBand(kBandPageHeader));
    EXPECT_FALSE(doc.IsPageLevelBand(22));
    // Codes 22 and 72 both look at groups[2], but at different bits: 0x10 for 22, 0x08 for 72.
    doc.groups[2].flags1 = 0x10;
    EXPECT_TRUE(doc.IsPageLevelBand(22));
    EXPECT_FALSE(doc.IsPageLevelBand(72));
    doc.groups[2].flags1 = 0x08;
    EXPECT_TRUE(doc.IsPageLevelBand(72));
}

TEST(ReportId, LettersAndDigits) {
    CKzDoc doc;
    EXPECT_TRUE(doc.ReportId().empty());
    doc.MakeReportId();
    ASSERT_EQ(doc.ReportId().size(), 10u);
    // The cast matters because isalnum is undefined for negative values, which a plain char may
    // hold.
    for (char c : doc.ReportId()) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
}
