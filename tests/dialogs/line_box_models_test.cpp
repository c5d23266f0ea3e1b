// The Line and Box dialogs' values: a record read as list positions, and
// OK's writes into the first selected object and the others.
#include <gtest/gtest.h>

#include "dialogs/layout/line_box_models.h"

namespace kz::layout {
namespace {

doc::BoxObject box() {
    doc::BoxObject b;
    b.flags = 0x0100 | 0x0002;
    b.borders = 0x0F;
    b.thickStyle = 0x01;
    b.shading = 255;
    b.shadeBg = 255;
    b.height = 40;
    return b;
}

doc::BoxObject horizontalLine() {
    doc::BoxObject b;
    b.flags = 0x0040 | 0x0002;
    b.borders = 0x80;
    b.thickStyle = 0x01;
    b.height = 1;
    return b;
}

TEST(LineBoxModels, ARecordShowsAsListPositions) {
    doc::BoxObject b = box();
    b.thickStyle = 0x26;  // 6 pixels, dotted
    b.shading = 101;
    b.borderColor = 9;
    b.shadeFg = 4;
    b.shadeBg = 12;
    b.borders = 0x05;
    const LineBoxChoice c = lineBoxChoiceOf(b);
    EXPECT_EQ(kPenWidths[static_cast<std::size_t>(c.width)], 6);
    EXPECT_EQ(c.style, 2);
    EXPECT_EQ(kFillPatterns[static_cast<std::size_t>(c.pattern)], 101);
    EXPECT_EQ(c.colour, 9);
    EXPECT_EQ(c.fill, 4);
    EXPECT_EQ(c.background, 12);
    EXPECT_EQ(c.borders, 0x05);
    // A width the list lacks shows as the nearest thinner one; no background is none.
    b.thickStyle = 0x05;
    b.shadeBg = 255;
    EXPECT_EQ(kPenWidths[static_cast<std::size_t>(lineBoxChoiceOf(b).width)], 4);
    EXPECT_EQ(lineBoxChoiceOf(b).background, kNoColour);
}

TEST(LineBoxModels, TheOtherBoxesTakeTheFillButKeepTheirBordersAndStyle) {
    doc::BoxObject first = box(), second = box();
    second.borders = 0x03;
    second.thickStyle = 0x31;  // dash-dot
    LineBoxChoice c = lineBoxChoiceOf(first);
    c.width = 2;    // 4 pixels
    c.style = 1;    // dashed
    c.pattern = 8;  // shading 101
    c.colour = 9;
    c.fill = 12;
    c.background = kNoColour;
    c.borders = 0x0C;
    applyBoxChoice({&first, &second}, c);
    EXPECT_EQ(first.thickStyle, 0x14);
    EXPECT_EQ(first.borders, 0x0C);
    EXPECT_EQ(second.thickStyle, 0x34);
    EXPECT_EQ(second.borders, 0x03);
    for (const doc::BoxObject* b : {&first, &second}) {
        EXPECT_EQ(b->shading, 101);
        EXPECT_EQ(b->borderColor, 9);
        EXPECT_EQ(b->shadeFg, 12);
        EXPECT_EQ(b->shadeBg, 255);
    }
}

TEST(LineBoxModels, AHorizontalLineIsAsHighAsItsPen) {
    doc::BoxObject line = horizontalLine(), vertical = horizontalLine();
    vertical.borders = 0x80 | 0x40;
    vertical.height = 50;
    LineBoxChoice c = lineBoxChoiceOf(line);
    c.width = 3;  // 6 pixels
    c.style = 4;
    c.colour = 5;
    applyLineChoice({&line, &vertical}, c);
    EXPECT_EQ(line.height, 6);
    EXPECT_EQ(line.thickStyle, 0x46);
    EXPECT_EQ(vertical.height, 50);
    EXPECT_EQ(vertical.thickStyle, 0x06);  // the others keep their own style
    EXPECT_EQ(vertical.borderColor, 5);
}

}  // namespace
}  // namespace kz::layout
