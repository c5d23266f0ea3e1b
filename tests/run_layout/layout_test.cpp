// Band-line geometry.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kz::run
