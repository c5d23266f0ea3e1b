// Chart records inside report files: kept whole by the document, read by the
// charts when the report is read, a chart this program cannot read failing
// the report's read.
#include <gtest/gtest.h>

#include <cstdlib>

#include "chart/chart_record.h"
#include "chart/chart_record_codec.h"
#include "document/kz_doc.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"

using namespace kz;
using namespace kz::chart;

namespace {

// The result depends on the title alone, so a second call with the same title gives the record to
// compare with. The height agrees with the frame: 219 - 20 + 1 = 200.
std::vector<std::uint8_t> storedChart(const std::string& title) {
    ChartEntry e;
    e.flags = 0x402;
    e.frame = {10, 20, 310, 219};
    e.height = 200;
    e.bandLine = 1;
    e.chart->chartTitle = title;
    e.chart->chartType = kGraphPie;
    return writeChartRecord(e);
}

struct ChartReports : ::testing::Test {
    test::TempDir dir;
    doctest::MessageRecorder messages;
    CKzDoc doc;
    void SetUp() override {
        doc.NewEmptyReport();
        doc.content.masterPath = "ORDERS.DBF";
        doc.content.fontFaces = {"Arial"};
        doc.bandLines[0].band = doc::kBandRecord;
        doc.UpdateLastBandLine();
    }
    // The codec must be set on the other document before the file is opened, because the chart
    // records are read then; set afterwards, it would be too late for a bad chart to fail the
    // opening.
    Outcome saveAndOpen(CKzDoc& other) {
        const auto path = dir / "charts.kzd";
        if (doc.SaveReportFile(path) != Outcome::Done) return Outcome::Failed;
        other.chartRecords = &chartRecordCodec();
        return other.OpenReportFile(path);
    }
};

}  // namespace

TEST_F(ChartReports, ChartRecordsComeBackWholeAndReadable) {
    doc.charts.push_back(doc::ChartObject{storedChart("Sales by region")});
    CKzDoc other;
    ASSERT_EQ(saveAndOpen(other), Outcome::Done) << (messages.texts.empty() ? "" : messages.texts.back());
    ASSERT_EQ(other.charts.size(), 1u);
    EXPECT_EQ(other.charts[0].record, storedChart("Sales by region"));
    ChartEntry e;
    ASSERT_EQ(readChartRecord(other.charts[0].record, e).error, ChartReadError::None);
    EXPECT_EQ(e.chart->chartTitle, "Sales by region");
    EXPECT_EQ(e.chart->chartType, kGraphPie);
}

TEST_F(ChartReports, AChartThisProgramCannotReadFailsTheRead) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> record;
    };
    auto newer = storedChart("x");
    // The version is stored low byte first, so this one byte turns 6 into 7 and leaves the rest of
    // the record whole.
    newer[0] = 7;
    auto cut = storedChart("x");
    cut.resize(cut.size() - 3);
    for (const auto& k : {Case{"version 7", newer}, Case{"cut", cut}}) {
        doc.charts = {doc::ChartObject{k.record}};
        CKzDoc other;
        EXPECT_NE(saveAndOpen(other), Outcome::Done) << k.what;
        EXPECT_TRUE(other.charts.empty()) << k.what;
        EXPECT_FALSE(messages.texts.empty()) << k.what;
        // Without clearing, the first case's message would satisfy the second case's check.
        messages.texts.clear();
    }
}

TEST_F(ChartReports, MeasuringSystemChangeConvertsTheChartsSize) {
    // The document keeps its charts as raw bytes; the codec lets it reach the two measures inside
    // them.
    doc.chartRecords = &chartRecordCodec();
    ChartEntry e;
    e.frame = {10, 20, 310, 219};
    e.height = 200;
    e.measure1 = 150;  // hundredths of an inch
    e.measure2 = 99;
    e.chart->chartTitle = "Sizes";
    doc.charts.push_back(doc::ChartObject{writeChartRecord(e)});
    // Too short for even a 32-bit version. The conversion must pass over this record without
    // dropping it or leaving the first chart unconverted.
    const std::vector<std::uint8_t> damaged = {6, 0, 0};
    doc.charts.push_back(doc::ChartObject{damaged});
    // 1 stands for inches and 0 for centimetres, so starting from 1 makes the call below a real
    // change.
    doc.measuringSystem = 1;

    doc.ChangeMeasuringSystem(0);
    ChartEntry cm;
    ASSERT_EQ(readChartRecord(doc.charts[0].record, cm).error, ChartReadError::None);
    // 150 x 2.54 is exactly 381, while 99 x 2.54 = 251.46 is stored as 251.
    EXPECT_EQ(cm.measure1, 381);  // hundredths of a centimetre
    EXPECT_EQ(cm.measure2, 251);
    EXPECT_EQ(cm.chart->chartTitle, "Sizes");
    EXPECT_EQ(doc.charts[1].record, damaged);  // what does not read stays as it was

    doc.ChangeMeasuringSystem(1);
    ChartEntry back;
    ASSERT_EQ(readChartRecord(doc.charts[0].record, back).error, ChartReadError::None);
    // The way back starts from whole numbers, and 251 / 2.54 is about 98.8, so a difference of one
    // hundredth is allowed.
    EXPECT_LE(std::abs(back.measure1 - 150), 1);
    EXPECT_LE(std::abs(back.measure2 - 99), 1);
}
