// Band-line geometry.
#include <gtest/gtest.h>

#include "run/layout/run_layout.h"
#include "run/page_fonts.h"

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

// Measured in the page's fonts (here the model of a machine without fonts:
// a line 6/5 of the size, 1/5 of it below the baseline), each line is as
// tall as the page makes it, and the lines are stacked in 1/720 inch: ten
// lines of 12 points (144 units, 19.2 pixels) end 192 pixels down, not
// 190. A fixed line keeps its height, an empty one a sixth of an inch, a
// line of only a box the default font's.
TEST(Geometry, WithThePagesFontsLinesAreAsTallAsTheyPrint) {
    RunLayout layout;
    RunObject text;
    text.kind = ObjectKind::Text;
    for (int i = 0; i < 10; ++i) {
        layout.lines[static_cast<std::size_t>(i)].band = kPageHeader;
        text.line = i;
        layout.objects.push_back(text);
    }
    layout.lines[10].band = kRecord;  // 12 and 30 points, in two faces
    text.line = 10;
    layout.objects.push_back(text);
    text.pointSize = 300, text.font = 1, text.left = 200;
    layout.objects.push_back(text);
    layout.lines[11].band = kRecord;  // empty
    layout.lines[12].band = kRecord;  // fixed: a quarter of an inch
    layout.lines[12].heightUnit = 1;
    layout.lines[12].fixedHeight = 180;
    layout.lines[13].band = kRecord;  // only a box
    RunObject box;
    box.kind = ObjectKind::Box;
    box.line = 13;
    layout.objects.push_back(box);
    layout.finish();
    const KzFontFace faces[2] = {{"Arial", 1, 0, 0}, {"Courier", 2, 0, 0}};
    PageFonts fonts(faces, 2, fixedFontModel());
    RecalcBandLines(layout, true, -1, &fonts, 1);

    const auto top = [&](int i) {
        return layout.lines[static_cast<std::size_t>(i)].bottom - layout.lines[static_cast<std::size_t>(i)].height + 1;
    };
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(top(i), (i * 144 * 96 + 360) / 720) << i;
    EXPECT_EQ(layout.lines[0].bottom - layout.lines[0].baseline, 3);  // 24 units below the baseline
    // The tall line: 360 units, 60 of them below the baseline.
    EXPECT_EQ(top(11), (1440 + 360) * 96 / 720);
    EXPECT_EQ(layout.lines[10].bottom - layout.lines[10].baseline, 8);
    EXPECT_EQ(layout.lines[11].height, 16);
    EXPECT_EQ(layout.lines[12].height, 24);
    EXPECT_EQ(layout.lines[13].height, (1800 + 120 + 180 + 144) * 96 / 720 - top(13));
    EXPECT_EQ(PrintedLineMetrics(layout, 10, fonts, 1).height, 300);
    EXPECT_EQ(PrintedLineMetrics(layout, 10, fonts, 1).descent, 60);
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
