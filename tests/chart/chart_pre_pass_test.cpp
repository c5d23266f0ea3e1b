// The chart pre-pass over a small record model: which charts make one, what
// title and header charts collect, and how failures and cancelling end it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/chart_pre_pass.h"

using namespace kz::chart;

namespace {

// Records of one label and one value; the model passes a record's values to
// the charts while the next one is read, and the last one's at the end.
struct SmallModel : ChartPassHost, ChartRunValues {
    std::vector<std::pair<std::string, double>> records;
    std::vector<CKzChart*> charts;
    int failAt = -1, failCode = 0;  // nextRecord answers failCode at this record
    bool access = true;
    int levelsCode = 0;
    bool on = false;
    int pass = 0;
    int current = -1;
    std::vector<std::string> steps;

    // ChartPassHost
    void setCollecting(bool v) override { on = v; }
    void setPassNumber(int p) override { pass = p; }
    bool prepareRecordAccess() override { return access; }
    void startPass() override { steps.push_back("start"); }
    int nextRecord() override {
        if (current + 1 == failAt) return failCode;
        if (current + 1 >= static_cast<int>(records.size())) return kCodeEndOfData;
        if (current >= 0) passValues();  // the values become the previous ones
        ++current;
        return 0;
    }
    void finishRecords() override {
        steps.push_back("finish");
        passValues();
    }
    void closeRunFiles(bool end) override { steps.push_back(end ? "close" : "close+totals"); }
    int evaluateLevelsAtEnd() override {
        steps.push_back("levels");
        return levelsCode;
    }
    void endPass() override { steps.push_back("end"); }

    // ChartRunValues: the current record's values (or none before the first).
    bool collecting() const override { return on; }
    int passNumber() const override { return pass; }
    std::optional<double> number(int) const override {
        return current >= 0 ? std::optional<double>(records[static_cast<std::size_t>(current)].second) : 42.0;
    }
    std::optional<ChartKey> key(int, int) const override {
        return ChartKey{current >= 0 ? records[static_cast<std::size_t>(current)].first : "none", 0, 0};
    }

    void passValues() {
        for (auto* c : charts) c->AddRecordData(*this, 0);
    }
};

CKzChart chartIn(int band) {
    CKzChart c;
    c.bandCode = band;
    c.level = chartBandLevel(band);
    ChartList s;
    s.valueField = 0;
    s.labelField = s.sortField = 1;
    s.valueLevel = 9;
    c.series.push_back(s);
    return c;
}

}  // namespace

TEST(ChartPrePass, OnlyTitleAndHeaderChartsMakeOne) {
    for (int band : {70, kBandSummary, kBandRecord}) {
        CKzChart c = chartIn(band);
        SmallModel m;
        m.records = {{"A", 1}};
        EXPECT_EQ(chartPrePass(m, {&c}), 0);
        EXPECT_EQ(m.pass, 3);
        EXPECT_TRUE(m.steps.empty()) << band;  // no status window, nothing read
    }
    EXPECT_FALSE(hasHeaderCharts({}));
}

TEST(ChartPrePass, HeaderChartsCollectEveryRecordOnce) {
    CKzChart title = chartIn(kBandTitle), footer = chartIn(70);
    SmallModel m;
    m.records = {{"A", 1}, {"B", 2}, {"C", 3}};
    m.charts = {&title, &footer};
    EXPECT_EQ(chartPrePass(m, {&title, &footer}), 0);
    EXPECT_EQ(m.steps, (std::vector<std::string>{"start", "finish", "close", "levels", "end"}));
    EXPECT_EQ(m.pass, 3);
    EXPECT_FALSE(m.on);
    EXPECT_EQ(title.series.front().data.nodes.size(), 3u);
    EXPECT_TRUE(footer.series.front().data.nodes.empty());  // the main pass feeds it
    ChartArrays a;
    ASSERT_TRUE(title.BuildSeriesArrays(m, a));
    EXPECT_EQ(a.labels, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(ChartPrePass, ATitleChartOverNoRecordsDrawsOnePoint) {
    CKzChart title = chartIn(kBandTitle);
    SmallModel m;
    m.charts = {&title};
    EXPECT_EQ(chartPrePass(m, {&title}), 0);
    EXPECT_TRUE(title.series.front().data.nodes.empty());
    ChartArrays a;
    ASSERT_TRUE(title.BuildSeriesArrays(m, a));
    EXPECT_EQ(a.points, 1);
    EXPECT_EQ(a.values, std::vector<double>{42});
}

TEST(ChartPrePass, FailuresEndItWithTheirCode) {
    CKzChart header = chartIn(21);
    {
        SmallModel m;  // cancelled in the status window at the second record
        m.records = {{"A", 1}, {"B", 2}, {"C", 3}};
        m.failAt = 1;
        m.failCode = 3100;
        EXPECT_EQ(chartPrePass(m, {&header}), 3100);
        EXPECT_EQ(m.steps, (std::vector<std::string>{"start", "close+totals", "end"}));
        EXPECT_EQ(m.pass, 3);
        EXPECT_FALSE(m.on);
    }
    {
        SmallModel m;
        m.access = false;
        EXPECT_EQ(chartPrePass(m, {&header}), kCodeNoRecordAccess);
        EXPECT_TRUE(m.steps.empty());
    }
    {
        SmallModel m;
        m.levelsCode = 1;
        EXPECT_EQ(chartPrePass(m, {&header}), 1);
    }
}
