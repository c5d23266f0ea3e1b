// The stored chart record: hand-built bytes of every chart format version,
// both forms of the first field, refused and damaged records, round trips.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart/chart_record.h"
#include "services/calendar.h"

using namespace kz;
using namespace kz::chart;

namespace {

// Builds record bytes by hand, independent of the writer under test.
struct Bytes {
    std::vector<std::uint8_t> b;
    Bytes& u8(int v) {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    // Stores the least significant byte first whatever the host's order: 0x402 becomes 02 04 00
    // 00. Shifting an unsigned copy gives negative values their two's complement bytes.
    Bytes& i32(std::int32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& f64(double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i) u8(static_cast<std::uint8_t>(u >> (8 * i)));
        return *this;
    }
    // One count byte, then the characters without a terminator. This suits short texts only, since
    // 0xFF in the count's place announces a 16-bit length.
    Bytes& text(const std::string& s) {
        u8(static_cast<int>(s.size()));
        for (char c : s) u8(static_cast<unsigned char>(c));
        return *this;
    }
};

// The placement fields after the version: flags, left, band offset, object
// type, two measures, frame, band line.
void placement(Bytes& r) {
    // These fields take 38 bytes: 4 + 4 + 4 + 1 + 4 + 4 + 16 + 1. The tests below add up the same
    // numbers to find offsets, so a change here must be carried into them.
    r.i32(0x402).i32(100).i32(30).u8(16).i32(0).i32(0);
    r.i32(100).i32(200).i32(500).i32(399).u8(7);
}

// A chart of the given version: a footer chart of one series with a
// sub-category, every field distinct from its default.
Bytes chartBytes(int version, bool wideVersion = true) {
    // The version is not range-checked: 0 gives the version 1 layout with another number in front,
    // and 7 the version 6 layout.
    Bytes r;
    if (wideVersion)
        r.i32(version);
    else
        r.u8(version);
    placement(r);
    r.i32(2).i32(71).i32(1);  // level, band code, anchor
    r.text("Sales").text("Region").text("Amount").text("").text("Liberation Sans");
    r.i32(1).i32(1).i32(0).i32(7).i32(kGraphLine).i32(5);  // legend, grids, palette, type, style
    for (int i = 0; i < 6; ++i) r.i32(0);
    r.i32(150).i32(75).i32(75).i32(75).i32(50).i32(200);
    // Versions 2 to 5 insert their fields here, ahead of the series count, and keep those of the
    // versions before them; version 6 adds its part after the series.
    if (version >= 2) r.i32(1);                                // horizontal bars
    if (version >= 3) r.i32(0);                                // combine
    if (version >= 4) r.i32(0).i32(0).i32(6).f64(20).f64(80);  // sub-combine, label points, direction, range
    if (version >= 5) r.i32(1);                                // range mode
    r.i32(1);                                                  // one series
    r.i32(0).i32(2).i32(5).i32(3).i32(4).i32(0).i32(8).i32(9).i32(10).i32(0).i32(1).i32(0);
    if (version >= 6) r.i32(0x2001).text("Title Face").text("Axis Face").text("").text("Legend Face");
    return r;
}

}  // namespace

TEST(ChartRecord, ReadsEveryVersionWithTheDefaultsOfTheFieldsItLacks) {
    for (int version = 1; version <= 6; ++version) {
        SCOPED_TRACE(version);
        // A fresh entry in each round, so that a value the record lacks must come from the
        // defaults and not from the previous read.
        ChartEntry e;
        const auto bytes = chartBytes(version).b;
        ChartRead r = readChartRecord(bytes, e);
        ASSERT_EQ(r.error, ChartReadError::None);
        EXPECT_EQ(r.version, version);
        EXPECT_EQ(e.flags, 0x402);
        EXPECT_EQ(e.bandOffset, 30);
        EXPECT_EQ(e.bandLine, 7);
        // The stored 399 is not handed back as such: the frame's last member reads -1 and the
        // extent moves into the height, 399 - 200 + 1 = 200.
        EXPECT_EQ(e.frame, (ChartFrame{100, 200, 500, -1}));
        EXPECT_EQ(e.height, 200);
        const CKzChart& c = *e.chart;
        EXPECT_EQ(c.level, 2);
        EXPECT_EQ(c.bandCode, 71);
        EXPECT_EQ(c.chartTitle, "Sales");
        EXPECT_EQ(c.baseFont, "Liberation Sans");
        EXPECT_EQ(c.chartType, kGraphLine);
        EXPECT_EQ(c.palette, 7);
        EXPECT_EQ(c.titleSize, 150);
        EXPECT_EQ(c.labelSize, 200);
        EXPECT_EQ(c.horizontalBars, version >= 2 ? 1 : 0);
        EXPECT_EQ(c.combineDuplicates, version >= 3 ? 0 : 1);
        EXPECT_EQ(c.subCombineDuplicates, version >= 4 ? 0 : 1);
        EXPECT_EQ(c.labelPoints, version >= 4 ? 0 : 1);
        EXPECT_EQ(c.valueTitleDirection, version >= 4 ? 6 : 0);
        if (version >= 4) {
            EXPECT_EQ(c.rangeMin, 20);
            EXPECT_EQ(c.rangeMax, 80);
        } else {
            EXPECT_TRUE(isBlankNumber(c.rangeMin));
            EXPECT_TRUE(isBlankNumber(c.rangeMax));
        }
        EXPECT_EQ(c.rangeMode, version >= 5 ? 1 : 0);
        EXPECT_EQ(c.styleFlags, version >= 6 ? 0x2001 : 0);
        EXPECT_EQ(c.titleFont, version >= 6 ? "Title Face" : "Arial");
        EXPECT_EQ(c.labelFont, version >= 6 ? "" : "Arial");
        ASSERT_EQ(c.series.size(), 1u);
        const ChartList& s = c.series.front();
        EXPECT_EQ(s.valueField, 5);
        EXPECT_EQ(s.labelField, 3);
        EXPECT_EQ(s.sortField, 4);
        EXPECT_EQ(s.sortType, 2);
        EXPECT_EQ(s.sortAscending, 0);
        EXPECT_EQ(s.subValueField, 8);
        EXPECT_EQ(s.subSortField, 10);
        EXPECT_EQ(s.subSortType, 1);
        EXPECT_EQ(s.subSortAscending, 0);
    }
}

TEST(ChartRecord, WritesVersionSixByteForByte) {
    ChartEntry e;
    ASSERT_EQ(readChartRecord(chartBytes(6).b, e).error, ChartReadError::None);
    // The writer must undo what the reader derived: the frame's 399 is rebuilt as 200 + 200 - 1,
    // and the version goes out in its 32-bit form.
    EXPECT_EQ(writeChartRecord(e), chartBytes(6).b);
}

TEST(ChartRecord, ReadsTheOneByteVersionForm) {
    for (int version : {1, 4, 6}) {
        SCOPED_TRACE(version);
        ChartEntry e;
        // With flags 0x402 the first four bytes of version 6 are 06 02 04 00. As a 32-bit number
        // they give 0x40206, which is no version, so the first byte alone must be taken.
        ChartRead r = readChartRecord(chartBytes(version, false).b, e);
        ASSERT_EQ(r.error, ChartReadError::None);
        EXPECT_EQ(r.version, version);
        EXPECT_EQ(e.bandLine, 7);
        EXPECT_EQ(e.chart->chartTitle, "Sales");
        EXPECT_EQ(e.chart->series.size(), 1u);
    }
    // Flags without their low bits make the one-byte form look like the
    // 32-bit one for three bytes; the reading that fits the record wins.
    Bytes r;
    r.u8(6).i32(0).i32(100).i32(30).u8(16).i32(0).i32(0).i32(100).i32(200).i32(500).i32(399).u8(7);
    const auto full = chartBytes(6).b;
    // Borrows the rest of a 32-bit record from the level field on; the 42 bytes skipped are its
    // 4-byte version and the 38 of placement.
    r.b.insert(r.b.end(), full.begin() + 4 + 4 + 4 + 4 + 1 + 4 + 4 + 16 + 1, full.end());
    ChartEntry e;
    // Taken as the 32-bit form, this record also starts with version 6, but each later field would
    // be read three bytes too far on. The version alone cannot settle the form.
    ASSERT_EQ(readChartRecord(r.b, e).error, ChartReadError::None);
    EXPECT_EQ(e.flags, 0);
    EXPECT_EQ(e.bandOffset, 30);
    EXPECT_EQ(e.chart->chartTitle, "Sales");
}

TEST(ChartRecord, RefusesNewerVersionsAndDamagedRecords) {
    ChartEntry e;
    EXPECT_EQ(readChartRecord(chartBytes(7).b, e).error, ChartReadError::NewerVersion);
    EXPECT_EQ(readChartRecord(chartBytes(7, false).b, e).error, ChartReadError::NewerVersion);
    EXPECT_EQ(readChartRecord(chartBytes(0).b, e).error, ChartReadError::Damaged);

    const auto full = chartBytes(6).b;
    // Tries each strict prefix, from no bytes at all to one byte short. A cut right after the
    // series, where a version 5 record would end, is damaged too because the version says 6.
    for (std::size_t n = 0; n < full.size(); ++n) {
        std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        ASSERT_EQ(readChartRecord(cut, e).error, ChartReadError::Damaged) << "cut at " << n;
    }

    // The series count and a text length, corrupted in place.
    const std::size_t countAt = full.size() - (12 * 4 + 4 + 11 + 10 + 1 + 12) - 4;
    // The count is followed by 48 bytes of series and 38 of style flags and font names. A count of
    // 2 needs another 48 bytes where 38 remain; 0x10000000 times 48 is 3 times 2^32, which would
    // wrap to 0 in 32-bit arithmetic.
    for (std::int32_t count : {-1, 2, 0x10000000}) {
        auto bad = full;
        for (int i = 0; i < 4; ++i)
            bad[countAt + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(count) >> (8 * i));
        EXPECT_EQ(readChartRecord(bad, e).error, ChartReadError::Damaged) << count;
    }
    auto longTitle = full;
    // Offset 54 is the title's count byte: 42 bytes of version and placement, then 12 for level,
    // band code and anchor. The two letters then read as the length 0x6153, or 24915.
    longTitle[4 + 4 + 4 + 4 + 1 + 4 + 4 + 16 + 1 + 12] = 0xFF;  // a 16-bit length: "Sa", past the end
    EXPECT_EQ(readChartRecord(longTitle, e).error, ChartReadError::Damaged);
}

TEST(ChartRecord, RoundTripsAWrittenChart) {
    ChartEntry e;
    e.flags = 0x406;  // the open-sheet bit is not stored
    e.bandLine = 3;
    e.bandOffset = -12;
    e.frame = {10, 20, 410, 319};
    e.height = 300;
    CKzChart& c = *e.chart;
    c.chartTitle = std::string(300, 'T');  // a long counted text
    c.depthTitle = "Depth";
    c.rangeMode = 1;
    c.rangeMin = -2.5;
    // The first series keeps its default sub-category fields and the second sets them, so reading
    // the second back also shows that the 48-byte step between them is right.
    c.series.emplace_back().valueField = 1;
    ChartList& s = c.series.emplace_back();
    s.valueField = 2;
    s.subValueField = 4;
    s.subLabelField = 5;
    s.subSortField = 6;
    s.subSortAscending = 0;

    const auto bytes = writeChartRecord(e);
    ChartEntry back;
    ChartRead r = readChartRecord(bytes, back);
    ASSERT_EQ(r.error, ChartReadError::None);
    EXPECT_EQ(r.version, 6);
    EXPECT_EQ(back.flags, 0x402);
    EXPECT_EQ(back.height, 300);
    EXPECT_EQ(back.chart->chartTitle, c.chartTitle);
    EXPECT_TRUE(isBlankNumber(back.chart->rangeMax));
    EXPECT_EQ(back.chart->rangeMin, -2.5);
    ASSERT_EQ(back.chart->series.size(), 2u);
    EXPECT_EQ(back.chart->series.back().subSortField, 6);
    // Putting the bit 0x004 back and writing again gives the same bytes, so it is dropped on
    // writing and not merely on reading.
    back.flags = 0x406;
    EXPECT_EQ(writeChartRecord(back), bytes);
}

TEST(ChartRecord, NewChartStoresBlankRangeAndReservedZeros) {
    // Nothing is set on the entry: it already holds a chart without series, so this also covers a
    // series count of 0.
    ChartEntry e;
    ChartEntry back;
    ASSERT_EQ(readChartRecord(writeChartRecord(e), back).error, ChartReadError::None);
    EXPECT_TRUE(isBlankNumber(back.chart->rangeMin));
    EXPECT_EQ(back.chart->reserved, (std::array<int, 6>{}));
    EXPECT_EQ(back.chart->chartType, kGraphBar3D);
    EXPECT_EQ(back.chart->palette, 4);
}
