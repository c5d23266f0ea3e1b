// The band-line dialogs' edits on the sample report: new lines inserted
// with the lines under them (and their objects) moved down, the table's
// limit of 256 lines, and Band Line Justify's left, centre and right.
#include <gtest/gtest.h>

#include <algorithm>

#include "chart/chart_record.h"
#include "tests/design/design_fixture.h"

namespace kz::design {
namespace {

// Each test edits a freshly opened sample report through a design session and then checks two
// places: the document's own tables for line counts, bands and flags, and the session's layout for
// where objects ended up. Setup must open the report before the session, because the session lays
// out what the document holds. The tests work relative to the sample's last line and a line that
// holds a field, so they don't depend on its exact shape.
class BandLineEdits : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(sample.open());
        ASSERT_TRUE(session.open());
        // Takes the line of the first field in layout order; the test for a negative value keeps
        // later fields from replacing it.
        for (const DesignObject& o : session.layout().objects())
            if (o.run.kind == run::ObjectKind::Field && fieldLine < 0) fieldLine = o.run.line;
        ASSERT_GE(fieldLine, 0);
    }
    int objectsOn(int line) const {
        int n = 0;
        for (const DesignObject& o : session.layout().objects()) n += o.run.line == line ? 1 : 0;
        return n;
    }
    // The line's leftmost edge and one past its rightmost.
    std::pair<int, int> extentOf(int line) const {
        // Starts from the opposite extremes, so a line without objects gives {layout width, 0}, a
        // negative span. Callers pass a line that has objects.
        int left = session.layout().width(), right = 0;
        for (const DesignObject& o : session.layout().objects())
            if (o.run.line == line) left = std::min(left, o.rect.left), right = std::max(right, o.rect.right + 1);
        return {left, right};
    }

    test::OpenSample sample;
    // Declared after the sample, since it is built on the sample's document.
    DesignSession session{sample.doc};
    int fieldLine = -1;
};

TEST_F(BandLineEdits, NewLinesGoInWithTheLinesUnderThemMovedDown) {
    const int last = sample.doc.lastBandLine;
    // The insertion index is the line that gets pushed down: its objects are expected three lines
    // lower, at under + 3.
    const int under = fieldLine + 1;
    const int objectsUnder = objectsOn(under);
    ASSERT_LE(under, last);
    ASSERT_TRUE(session.createBandLines(under, doc::kBandRecord, 3, true));
    EXPECT_EQ(sample.doc.lastBandLine, last + 3);
    for (int i = under; i < under + 3; ++i) {
        EXPECT_EQ(sample.doc.bandLines[static_cast<std::size_t>(i)].band, doc::kBandRecord);
        EXPECT_EQ(sample.doc.bandLines[static_cast<std::size_t>(i)].flags, run::kLineNewPage);
        EXPECT_EQ(objectsOn(i), 0);
    }
    EXPECT_EQ(objectsOn(under + 3), objectsUnder);
    EXPECT_TRUE(sample.doc.modified);

    // They survive a save and a reopen.
    (void)sample.saved();
    ASSERT_NO_FATAL_FAILURE(sample.reopen());
    // After the reopen only the document is read; the session still has the layout from before.
    EXPECT_EQ(sample.doc.lastBandLine, last + 3);
    EXPECT_EQ(sample.doc.bandLines[static_cast<std::size_t>(under)].flags & run::kLineNewPage, run::kLineNewPage);
}

TEST_F(BandLineEdits, AChartStaysInItsBandWhenLinesAboveComeAndGo) {
    const int last = sample.doc.lastBandLine;
    const std::uint8_t band = sample.doc.bandLines[static_cast<std::size_t>(last)].band;
    chart::ChartEntry entry;
    entry.bandLine = static_cast<std::uint8_t>(last);
    entry.frame = {400, 10, 559, 109};
    entry.height = 100;
    entry.bandOffset = 5;
    sample.doc.charts.push_back({chart::writeChartRecord(entry), false});
    // Decodes the stored record on every call, because edits to lines must rewrite the line number
    // inside it.
    auto chartLine = [&] {
        chart::ChartEntry e;
        EXPECT_EQ(chart::readChartRecord(sample.doc.charts.front().record, e).error, chart::ChartReadError::None);
        return static_cast<int>(e.bandLine);
    };

    ASSERT_TRUE(session.createBandLines(0, doc::kBandTitle, 3, false));
    EXPECT_EQ(chartLine(), last + 3);
    EXPECT_EQ(sample.doc.bandLines[static_cast<std::size_t>(chartLine())].band, band);

    session.selectLine(0, true);
    ASSERT_TRUE(session.clear());
    EXPECT_EQ(chartLine(), last + 2);
    EXPECT_EQ(sample.doc.bandLines[static_cast<std::size_t>(chartLine())].band, band);
}

TEST_F(BandLineEdits, TheTableHoldsAtMost256Lines) {
    // Fills the table to 254 lines. Three more would make 257 and are refused as a whole, with
    // none added; two more make exactly 256, whose last index is 255.
    const int inUse = sample.doc.lastBandLine + 1;
    ASSERT_TRUE(session.createBandLines(0, doc::kBandTitle, 254 - inUse, false));
    EXPECT_EQ(sample.doc.lastBandLine, 253);
    EXPECT_FALSE(session.createBandLines(0, doc::kBandTitle, 3, false));
    EXPECT_EQ(sample.doc.lastBandLine, 253);
    EXPECT_TRUE(session.createBandLines(0, doc::kBandTitle, 2, false));
    EXPECT_EQ(sample.doc.lastBandLine, 255);
}

TEST_F(BandLineEdits, JustifyMovesEachSelectedLineWithinItsWidth) {
    const auto [left, right] = extentOf(fieldLine);
    const int span = right - left;
    const int width = span + 201;  // odd: the centre rounds the spare pixel to the right
    // Spare width is 201: choice 1 centres at 101 (100.5 rounded up), 2 puts the left edge at 201,
    // 0 at 0.
    struct Case {
        int choice;
        int left;
    } cases[] = {{1, 101}, {2, width - span}, {0, 0}};
    for (const Case& c : cases) {
        session.selectLine(fieldLine, true);
        EXPECT_EQ(session.justifyLines(c.choice, [&](int) { return width; }), 0);
        EXPECT_EQ(extentOf(fieldLine).first, c.left) << c.choice;
        EXPECT_EQ(extentOf(fieldLine).second - extentOf(fieldLine).first, span);
    }
    // A line wider than its width is left alone and counted.
    const auto before = extentOf(fieldLine);
    // The line is still selected from the last round, so it is the one counted.
    EXPECT_EQ(session.justifyLines(2, [&](int) { return span - 1; }), 1);
    EXPECT_EQ(extentOf(fieldLine), before);
}

}  // namespace
}  // namespace kz::design
