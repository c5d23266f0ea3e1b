// The rulers' marks: column ticks with inch numbers at true inches,
// half-inch marks only at an even pitch and "R" at the right margin,
// scrolled; report lines counted
// from 0 again after every band boundary of the sample report.
#include <gtest/gtest.h>

#include <algorithm>

#include "design/ruler_scale.h"
#include "tests/design/design_fixture.h"

namespace kz::design {
namespace {

RulerMarkKind kindAt(const std::vector<RulerMark>& marks, int at) {
    const auto m = std::find_if(marks.begin(), marks.end(), [at](const RulerMark& r) { return r.at == at; });
    EXPECT_NE(m, marks.end()) << at;
    return m == marks.end() ? RulerMarkKind::Tick : m->kind;
}

// Inches stand at 96 pixels whatever the columns' width (ten columns of
// ten pixels are 100): the run prints a layout pixel at 1/96 inch.
TEST(RulerScale, InchesAtTruePixelsBesideTheColumnTicks) {
    struct Case {
        int pitch, margin, scroll, at;
        RulerMarkKind kind;
        int number;
    } cases[] = {
        {10, 75, 0, 0, RulerMarkKind::Inch, 0},     {10, 75, 0, 48, RulerMarkKind::HalfInch, 0},
        {10, 75, 0, 96, RulerMarkKind::Inch, 1},    {10, 75, 0, 384, RulerMarkKind::Inch, 4},
        {10, 75, 0, 672, RulerMarkKind::Inch, 7},   {10, 75, 0, 30, RulerMarkKind::Tick, 0},
        {15, 75, 0, 70, RulerMarkKind::Tick, 0},    {15, 75, 0, 96, RulerMarkKind::Inch, 1},
        {10, 75, 0, 720, RulerMarkKind::Margin, 0}, {12, 78, 0, 624, RulerMarkKind::Margin, 0},
        {10, 75, 30, 0, RulerMarkKind::Tick, 0},    {10, 75, 30, 66, RulerMarkKind::Inch, 1},
        {10, 75, 35, 5, RulerMarkKind::Tick, 0},
    };
    for (const Case& c : cases) {
        const std::vector<RulerMark> marks = horizontalMarks(10, c.pitch, 96, c.margin, c.scroll, 800);
        EXPECT_EQ(kindAt(marks, c.at), c.kind) << c.pitch << " " << c.scroll << " " << c.at;
        const auto m = std::find_if(marks.begin(), marks.end(), [&](const RulerMark& r) { return r.at == c.at; });
        if (m != marks.end() && c.kind == RulerMarkKind::Inch) {
            EXPECT_EQ(m->number, c.number);
        }
    }
    // At 15 characters an inch no mark is a half inch; the column ticks
    // (every 10 pixels) give way to an inch beside them, and no two marks
    // share a place.
    for (const RulerMark& m : horizontalMarks(10, 15, 96, 75, 0, 800)) EXPECT_NE(m.kind, RulerMarkKind::HalfInch);
    const std::vector<RulerMark> marks = horizontalMarks(10, 10, 96, 75, 0, 800);
    for (int crowded : {50, 290, 670}) {
        EXPECT_TRUE(std::none_of(marks.begin(), marks.end(), [&](const RulerMark& r) { return r.at == crowded; }))
            << crowded;
    }
    for (std::size_t i = 1; i < marks.size(); ++i) EXPECT_LT(marks[i - 1].at, marks[i].at);
}

TEST(RulerScale, ReportLinesRestartAtEveryBand) {
    test::OpenSample sample;
    ASSERT_NO_FATAL_FAILURE(sample.open());
    DesignSession session(sample.doc);
    ASSERT_TRUE(session.open());
    const DesignLayout& layout = session.layout();
    const std::vector<RulerMark> marks = verticalMarks(layout, 6, 0, layout.lineBottom(layout.lastLine()));
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks.front().at, 0);
    EXPECT_EQ(marks.front().kind, RulerMarkKind::Inch);
    int boundaries = 0, bands = 0;
    for (int i = 1; i <= layout.lastLine(); ++i) bands += layout.line(i).band != layout.line(i - 1).band ? 1 : 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (marks[i].kind != RulerMarkKind::Boundary) continue;
        ++boundaries;
        // A new band starts at 0, at the boundary's row.
        ASSERT_LT(i + 1, marks.size());
        EXPECT_EQ(marks[i + 1].at, marks[i].at);
        EXPECT_EQ(marks[i + 1].kind, RulerMarkKind::Inch);
        EXPECT_EQ(marks[i + 1].number, 0);
    }
    EXPECT_EQ(boundaries, bands);
    // Between boundaries, one mark a report line.
    EXPECT_EQ(marks[1].at, layout.linePixels());
}

}  // namespace
}  // namespace kz::design
