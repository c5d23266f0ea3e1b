/*
 * Checks the arithmetic that turns pixels, columns, text lines and inch or metric measures into
 * one another and keeps objects inside the report. metrics() builds a UnitMetrics for a resolution
 * and pitch, and the tests pass it to the conversion functions and compare whole pixels. Two
 * inches run through the numbers: the true one, 96 pixels at 96 per inch, and the grid inch of
 * whole columns, 100 pixels at 10 characters per inch. snapToGrid and measure change the results,
 * so the point at which a test sets them matters.
 */
#include "services/units.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

UnitMetrics metrics(int ppi, int cpi, int lpi = 10) {
    UnitMetrics m;
    m.pixelsPerInchX = m.pixelsPerInchY = ppi;
    m.charsPerInch = cpi;
    m.linesPerInch = lpi;
    // 254 columns of the rounded-up column width: (96 + 9) / 10 = 10 pixels at 96 and 10 per inch,
    // so 2540.
    m.reportWidth = 254 * ((ppi + cpi - 1) / cpi);
    return m;
}

TEST(Units, ColumnWidths) {
    struct Case {
        int ppi, cpi, up, rounded;
    };
    // The two widths differ only in the last case: 120 / 17 = 7.06 is 8 rounded up but 7 to the
    // nearest. Three columns then take 24 pixels, while pixel 22 reads back as column 3 with 1
    // left over; dividing by 8 would give column 2.
    const Case cases[] = {{96, 10, 10, 10}, {96, 12, 8, 8}, {96, 17, 6, 6}, {120, 17, 8, 7}};
    for (const auto& c : cases) {
        const UnitMetrics m = metrics(c.ppi, c.cpi);
        EXPECT_EQ(columnsToPixels(m, 3), 3 * c.up) << c.ppi << '/' << c.cpi;
        EXPECT_EQ(pixelsToColumns(m, 3 * c.rounded + 1).column, 3) << c.ppi << '/' << c.cpi;
        EXPECT_EQ(pixelsToColumns(m, 3 * c.rounded + 1).remainder, 1);
    }
    const UnitMetrics m = metrics(96, 10);
    EXPECT_EQ(snapXToColumn(m, 14), 10);
    // Halfway between 10 and 20 goes to the left column.
    EXPECT_EQ(snapXToColumn(m, 15), 10);
    EXPECT_EQ(snapXToColumn(m, 16), 20);
    EXPECT_EQ(gridInch(metrics(96, 17)), 102);  // at least the true inch
}

TEST(Units, LinesAndSnapping) {
    UnitMetrics m = metrics(96, 10, 6);
    EXPECT_EQ(linePixels(m), 16);
    EXPECT_EQ(roundUpToLine(m, 17), 17);  // snap off: unchanged
    m.snapToGrid = true;
    EXPECT_EQ(roundUpToLine(m, 17), 32);
    EXPECT_EQ(roundUpToLine(m, 32), 32);
    // Lines start at 100 and end at 116, 132 and 148. The boundary found lies strictly below the
    // position, so 100 itself gives 116, and a position past the band gives the band's end.
    EXPECT_EQ(lineBoundaryBelow(m, 100, 148, 117), 132);
    EXPECT_EQ(lineBoundaryBelow(m, 100, 148, 100), 116);
    EXPECT_EQ(lineBoundaryBelow(m, 100, 148, 300), 148);
    // The boundary 132 plus the 4 pixels passed last.
    EXPECT_EQ(snapBottomToLine(m, 100, 148, 125, 4), 136);
}

TEST(Units, MeasureConversions) {
    UnitMetrics m = metrics(96, 10, 6);
    EXPECT_EQ(pixelsTo720(m, 96), 720);
    EXPECT_EQ(pixelsToHundredths(m, 48), 50);
    EXPECT_EQ(pixelsToMeasure(m, kMeasureHundredths, 48), 50);
    EXPECT_EQ(pixelsToMeasure(m, kMeasure720, 48), 360);
    EXPECT_EQ(measureToPixels(m, 360, kMeasure720), 48);
    EXPECT_EQ(measureToPixels(m, 50, kMeasureHundredths), 48);
    EXPECT_EQ(hundredthsToPixelsX(m, 150), 144);
    EXPECT_EQ(xToDisplayUnits(m, 100), 100);  // the grid inch is 100 pixels here
    // Not the inverse of pixelsTo720: 96 pixels make 720 units, but 720 units make a grid inch of
    // 100 pixels.
    EXPECT_EQ(units720ToPixels(m, 720), 100);

    m.snapToGrid = true;  // hundredths counted in whole lines of 16 pixels
    // 17 pixels count as two lines, 32 pixels or 33 hundredths. The 720 measure follows from those
    // hundredths, 33 * 7.2 = 237.6 cut to 237, not from the 240 of two exact lines.
    EXPECT_EQ(pixelsToMeasure(m, kMeasureHundredths, 17), 33);
    EXPECT_EQ(pixelsToMeasure(m, kMeasure720, 17), 237);

    m.measure = kMeasureMetric;
    m.snapToGrid = false;
    EXPECT_EQ(pixelsToHundredths(m, 48), 127);
    EXPECT_EQ(measureToPixels(m, 127, kMeasureHundredths), 48);

    EXPECT_EQ(convertMeasureSystem(50, kMeasureInches, kMeasureMetric), 127);
    EXPECT_EQ(convertMeasureSystem(127, kMeasureMetric, kMeasureInches), 50);
    EXPECT_EQ(convertMeasureSystem(127, kMeasureMetric, 2), 127);                   // both metric
    EXPECT_EQ(convertMeasureSystem(65535, kMeasureInches, kMeasureMetric), 65535);  // clamped

    EXPECT_EQ(mulDiv(7, 3, 2), 11);  // 10.5 rounds away from zero
    EXPECT_EQ(mulDiv(-7, 3, 2), -11);
    EXPECT_EQ(mulDiv(1, 1, 0), -1);
    EXPECT_EQ(mulDiv(1 << 30, 8, 1), -1);
}

TEST(Units, KeepingObjectsInside) {
    Span s = clampObjectX({980, 1030}, 50, 1000);
    EXPECT_EQ(s.start, 950);
    EXPECT_EQ(s.end, 1000);
    s = clampObjectX({-20, 30}, 50, 1000);
    EXPECT_EQ(s.start, 0);
    EXPECT_EQ(s.end, 50);
    // Vertically the end is the last pixel inside, so 20 pixels from 90 end at 109 and from 81 at
    // 100; the end passed in, 0, plays no part. Horizontally the end is one past: 950 + 50 = 1000.
    s = clampObjectY({90, 0}, 20, 100);  // bottom 109 passes 100
    EXPECT_EQ(s.start, 81);
    EXPECT_EQ(s.end, 100);

    const UnitMetrics m = metrics(96, 10);
    s = placeObjectAtColumn(m, 5, 30, Justify::Left);
    EXPECT_EQ(s.start, 50);
    EXPECT_EQ(s.end, 80);
    s = placeObjectAtColumn(m, 5, 30, Justify::Centre);
    EXPECT_EQ(s.start, 35);
    s = placeObjectAtColumn(m, 5, 30, Justify::Right);
    EXPECT_EQ(s.start, 20);
    EXPECT_EQ(s.end, 50);
    s = placeObjectAtColumn(m, 1, 30, Justify::Right);
    EXPECT_EQ(s.start, 0);
    EXPECT_EQ(s.end, 30);
    // Objects go down to the column they are in, not to the nearest: 47 gives 40, where
    // snapXToColumn would give 50. With Justify::Right the end is what snaps, 58 to 50, and the
    // start follows at the old width of 35.
    s = snapObjectToColumn(m, {47, 77}, Justify::Left);
    EXPECT_EQ(s.start, 40);
    EXPECT_EQ(s.end, 70);
    s = snapObjectToColumn(m, {-5, 25}, Justify::Left);
    EXPECT_EQ(s.start, 0);
    s = snapObjectToColumn(m, {23, 58}, Justify::Right);
    EXPECT_EQ(s.end, 50);
    EXPECT_EQ(s.start, 15);
    // Column 300 would be pixel 3000, beyond the report's 2540. The start stops at the last
    // column, 2530, and not at the 2510 that would leave room for all 30 pixels.
    s = placeObjectAtColumn(m, 300, 30, Justify::Left);
    EXPECT_EQ(s.start, m.reportWidth - 10);
}

TEST(Units, RefittingToTextWidth) {
    struct Case {
        Justify j;
        Span before;
        int width;
        Span after;
    };
    const Case cases[] = {
        {Justify::Left, {100, 140}, 60, {100, 160}},
        {Justify::Centre, {100, 140}, 60, {90, 150}},
        {Justify::Right, {100, 140}, 60, {80, 140}},
        {Justify::Right, {10, 40}, 60, {0, 60}},       // pushed in from the left edge
        {Justify::Left, {980, 990}, 50, {950, 1000}},  // and from the right
    };
    for (const auto& c : cases) {
        const Span s = fitSpanToWidth(c.before, c.width, c.j, 1000);
        EXPECT_EQ(s.start, c.after.start) << c.before.start << '+' << c.width;
        EXPECT_EQ(s.end, c.after.end) << c.before.start << '+' << c.width;
    }

    // A field 1.5 inches wide at 10 characters per inch and 96 pixels per
    // inch: 15 columns of 10 pixels; 3.81 cm is the same width.
    UnitMetrics m = metrics(96, 10);
    EXPECT_EQ(fieldWidthPixels(m, 150), 150);
    m.measure = kMeasureMetric;
    EXPECT_EQ(fieldWidthPixels(m, 381), 150);
}

}  // namespace
}  // namespace kz
