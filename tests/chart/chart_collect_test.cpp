// Chart data collected during a run and the drawing arrays made from it:
// which pass feeds which chart, the cursor per group, sorting and combining
// by key type and total kind, the legend matrix of sub-categories, labels.
#include <gtest/gtest.h>

#include <strings.h>

#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <vector>

#include "chart/kz_chart.h"
#include "services/calendar.h"

using namespace kz;
using namespace kz::chart;

namespace {

// Ids shared by the maps of FakeRun and the series built below. They end at 5; tests that need a
// separate sort key for sub-categories use 6.
enum : int { kValue = 0, kLabel = 1, kSort = 2, kSubValue = 3, kSubLabel = 4, kValue2 = 5 };

// A running report as far as charts see it: field values, total kinds and
// parts, group breaks, the pass and the collection switch.
struct FakeRun : ChartRunValues {
    // With these defaults, collecting in pass 3 and no break, summary and footer charts collect.
    // Header and title charts need pass 2.
    bool on = true;
    int pass = 3;
    int broke = -1;  // the group whose break bit is set, -1 none
    int groupsDefined = 2;
    std::map<int, double> numbers;
    std::map<int, ChartKey> keys;
    std::map<int, int> kinds;
    std::map<int, TotalParts> parts;

    bool collecting() const override { return on; }
    int passNumber() const override { return pass; }
    bool groupBroke(int g) const override { return g == broke; }
    bool groupDefined(int g) const override { return g < groupsDefined; }
    int outermostBreak() const override { return broke < 0 ? 9 : broke; }
    // An id missing from the map means the field has no value at present, which differs from 0: a
    // series without a value leaves a gap in the arrays.
    std::optional<double> number(int f) const override {
        auto it = numbers.find(f);
        return it == numbers.end() ? std::nullopt : std::optional<double>(it->second);
    }
    // The key type asked for is ignored, so a test must fill the member of the key that the
    // series' sort type compares.
    std::optional<ChartKey> key(int f, int) const override {
        auto it = keys.find(f);
        return it == keys.end() ? std::nullopt : std::optional<ChartKey>(it->second);
    }
    int totalKind(int f) const override { return kinds.count(f) ? kinds.at(f) : kNotTotal; }
    TotalParts totalParts(int f) const override { return parts.count(f) ? parts.at(f) : TotalParts{}; }
    std::string fieldName(int f) const override { return "F" + std::to_string(f); }
};

// A key holds a text, a number and a day; the sort type decides which of them count.
ChartKey text(const std::string& s) { return ChartKey{s, 0, 0}; }

// Label and sort share one field, so points come out in label order unless a test sets another
// sort field.
ChartList plainSeries(int value = kValue) {
    ChartList s;
    s.valueField = value;
    s.labelField = kLabel;
    s.sortField = kLabel;
    s.valueLevel = 9;
    return s;
}

ChartList subSeries() {
    ChartList s = plainSeries();
    s.subValueField = kSubValue;
    s.subLabelField = kSubLabel;
    s.subSortField = kSubLabel;
    return s;
}

// Band and level are set directly, without Validate, so the caller must pass a pair that fits,
// such as 70 with 1 or kBandSummary with 0.
CKzChart chartIn(int band, int level, std::vector<ChartList> series) {
    CKzChart c;
    c.bandCode = band;
    c.level = level;
    for (auto& s : series) c.series.push_back(std::move(s));
    return c;
}

// One record's values reach the chart (the value field last, as the record
// model passes a category after its sub-categories).
void feed(CKzChart& c, FakeRun& run, const std::string& label, double value, int broke = -1) {
    // AddRecordData reads the run as it stands, so break, key and number must be set before the
    // call. A call without broke also ends the break of the call before.
    run.broke = broke;
    run.keys[kLabel] = text(label);
    run.numbers[kValue] = value;
    c.AddRecordData(run, kValue);
}

// Call this before the feed of its category: the sub-points wait for the next category fed and
// become part of it. The break is left as it was.
void feedSub(CKzChart& c, FakeRun& run, const std::string& sub, double value) {
    run.keys[kSubLabel] = text(sub);
    run.numbers[kSubValue] = value;
    c.AddRecordData(run, kSubValue);
}

ChartArrays arrays(CKzChart& c, const FakeRun& run) {
    ChartArrays a;
    // Building changes the chart: it moves a header chart on to its next group and can drop nodes,
    // so a second call may give other data.
    EXPECT_TRUE(c.BuildSeriesArrays(run, a));
    return a;
}

}  // namespace

TEST(ChartCollect, EachPassFeedsItsOwnCharts) {
    struct Case {
        int band, pass;
        bool on;
        std::size_t nodes;
    };
    // Summary and group footer collect in pass 3, title and group header in pass 2, and the record
    // band in neither. With the switch off, the summary collects nothing even in its own pass.
    const Case cases[] = {
        {kBandSummary, 3, true, 1}, {kBandSummary, 2, true, 0}, {kBandSummary, 3, false, 0},
        {71, 3, true, 1},           {21, 2, true, 1},           {21, 3, true, 0},
        {kBandTitle, 2, true, 1},   {kBandRecord, 3, true, 0},  {kBandRecord, 2, true, 0},
    };
    for (const auto& k : cases) {
        FakeRun run;
        run.pass = k.pass;
        run.on = k.on;
        CKzChart c = chartIn(k.band, chartBandLevel(k.band), {plainSeries()});
        feed(c, run, "A", 1);
        EXPECT_EQ(c.series.front().data.nodes.size(), k.nodes) << k.band << " pass " << k.pass;
    }
}

TEST(ChartCollect, DataGroupLevelIsTheFirstBrokenGroup) {
    FakeRun run;
    EXPECT_EQ(CKzChart::DataGroupLevel(run), 9);  // group 2 has no field
    run.broke = 1;
    EXPECT_EQ(CKzChart::DataGroupLevel(run), 1);
    run.broke = -1;
    // With groups 0 to 7 all defined and none broken the level is 8, not the 9 given above.
    run.groupsDefined = 8;
    EXPECT_EQ(CKzChart::DataGroupLevel(run), 8);
}

TEST(ChartCollect, AFooterChartDrawsItsGroupAndForgetsIt) {
    // Group 0 footer (level 1): the record that ends a group arrives with the break.
    FakeRun run;
    CKzChart c = chartIn(70, 1, {plainSeries()});
    feed(c, run, "A", 1);
    feed(c, run, "B", 2);
    feed(c, run, "C", 3, 0);
    feed(c, run, "D", 4);  // already the next group's
    // C came with the break of group 0 and is still that group's last point. D came after it and
    // stays out of the drawing.
    ChartArrays a = arrays(c, run);
    EXPECT_EQ(a.labels, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(a.values, (std::vector<double>{1, 2, 3}));
    c.ResetSeriesAfterOutput(0);
    EXPECT_TRUE(c.series.front().data.nodes.empty());
}

TEST(ChartCollect, AHeaderChartWalksThePrePassDataGroupByGroup) {
    FakeRun run;
    run.pass = 2;
    CKzChart c = chartIn(20, 1, {plainSeries()});
    feed(c, run, "A", 1);
    feed(c, run, "B", 2, 0);
    feed(c, run, "C", 3);
    feed(c, run, "D", 4, 0);
    // The breaks at B and D close the two groups. The first build stops after B and the next goes
    // on from C, so the builds have to follow the order of the groups.
    EXPECT_EQ(arrays(c, run).labels, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(arrays(c, run).labels, (std::vector<std::string>{"C", "D"}));
    c.ResetSeriesAfterOutput(0);  // a header chart keeps its data until the run ends
    EXPECT_EQ(c.series.front().data.nodes.size(), 4u);
    c.ResetData();
    EXPECT_TRUE(c.series.front().data.nodes.empty());
}

TEST(ChartCollect, WithoutNodesOnePointComesFromTheCurrentValues) {
    FakeRun run;
    run.keys[kLabel] = text("now");
    run.numbers[kValue] = 42;
    CKzChart record = chartIn(kBandRecord, 9, {plainSeries()});
    // A record band chart stores no node here, so the build falls back on the key and number the
    // run holds at that moment.
    record.AddRecordData(run, kValue);
    ChartArrays a = arrays(record, run);
    EXPECT_EQ(a.points, 1);
    EXPECT_EQ(a.labels, std::vector<std::string>{"now"});
    EXPECT_EQ(a.values, std::vector<double>{42});

    // A report total on a group footer chart collects nothing: the footer
    // shows the total's current value as one point.
    ChartList total = plainSeries();
    // Level 0 is shallower than the chart's level 1, so this value is not one of the group's own
    // and no node is kept for it.
    total.valueLevel = 0;
    CKzChart footer = chartIn(70, 1, {total});
    feed(footer, run, "x", 5);
    EXPECT_TRUE(footer.series.front().data.nodes.empty());
    EXPECT_EQ(arrays(footer, run).values, std::vector<double>{5});
}

TEST(ChartCollect, EqualKeysCombineByTotalKind) {
    // Parts: values {1,2,3} in A's first node, {10,20} in its second; B alone.
    auto partsOf = [](std::vector<double> v) {
        // Count, mean and sum of squared deviations: {1, 2, 3} gives 3, 2 and 2, and {10, 20}
        // gives 2, 15 and 50. An empty list would divide by zero, so every call passes at least
        // one value.
        TotalParts p;
        p.count = static_cast<double>(v.size());
        p.mean = std::accumulate(v.begin(), v.end(), 0.0) / p.count;
        for (double x : v) p.m2 += (x - p.mean) * (x - p.mean);
        return p;
    };
    const std::vector<double> all{1, 2, 3, 10, 20};
    // Taken over all five values, the mean is 7.2 and the squared deviations add up to 254.8, a
    // variance of 50.96. Averaging the two averages would give 8.5, which is wrong because the
    // nodes hold three values and two.
    const double mean = 36.0 / 5;
    double var = 0;
    for (double x : all) var += (x - mean) * (x - mean) / 5;
    struct Case {
        int kind;
        double first, second, expected;
    };
    // First and second are the totals each A node arrives with. Average, variance and deviation
    // cannot be worked out from those two numbers and need the parts, so the deviation row can
    // pass 0 for both.
    const Case cases[] = {
        {kTotalSum, 6, 30, 36},
        {kTotalCount, 3, 2, 5},
        {kTotalAverage, 2, 15, mean},
        {kTotalMinimum, 1, 10, 1},
        {kTotalMaximum, 3, 20, 20},
        {kTotalVariance, 2.0 / 3, 25, var},
        {kTotalStdDeviation, 0, 0, std::sqrt(var)},
    };
    for (const auto& k : cases) {
        FakeRun run;
        run.kinds[kValue] = k.kind;
        CKzChart c = chartIn(kBandSummary, 0, {plainSeries()});
        run.parts[kValue] = partsOf({1, 2, 3});
        feed(c, run, "A", k.first);
        run.parts[kValue] = partsOf({7});
        // B arrives between the two A nodes, so equal keys are not neighbours on arrival and must
        // still end as one point.
        feed(c, run, "B", 7);
        run.parts[kValue] = partsOf({10, 20});
        feed(c, run, "A", k.second);
        ChartArrays a = arrays(c, run);
        ASSERT_EQ(a.points, 2) << k.kind;
        EXPECT_EQ(a.labels, (std::vector<std::string>{"A", "B"}));
        EXPECT_NEAR(a.values[0], k.expected, 1e-9) << k.kind;
    }
    // Without combining both A points stay.
    FakeRun run;
    CKzChart c = chartIn(kBandSummary, 0, {plainSeries()});
    c.combineDuplicates = 0;
    feed(c, run, "A", 1);
    feed(c, run, "A", 2);
    EXPECT_EQ(arrays(c, run).points, 2);
}

TEST(ChartCollect, EqualSubCategoryKeysCombineAsTheyArrive) {
    // Within one category: X {1,2,3}, Y {7}, X again {10,20}, under text
    // keys (collation order) and number keys (0 and -0 are one key); the
    // second X's label is not the one shown.
    auto partsOf = [](std::vector<double> v) {
        TotalParts p;
        p.count = static_cast<double>(v.size());
        p.mean = std::accumulate(v.begin(), v.end(), 0.0) / p.count;
        for (double x : v) p.m2 += (x - p.mean) * (x - p.mean);
        return p;
    };
    const double mean = 36.0 / 5;
    double var = 0;
    for (double x : {1.0, 2.0, 3.0, 10.0, 20.0}) var += (x - mean) * (x - mean) / 5;
    struct Case {
        int kind;
        double first, second, expected;
    };
    const Case cases[] = {
        {kTotalSum, 6, 30, 36},     {kTotalAverage, 2, 15, mean},       {kTotalMinimum, 1, 10, 1},
        {kTotalMaximum, 3, 20, 20}, {kTotalVariance, 2.0 / 3, 25, var}, {kTotalStdDeviation, 0, 0, std::sqrt(var)},
    };
    constexpr int kSubSort = 6;
    for (const int keyType : {kKeyText, kKeyNumber}) {
        for (const auto& k : cases) {
            FakeRun run;
            run.kinds[kSubValue] = k.kind;
            ChartList s = subSeries();
            // With number keys the label is free to differ from the key. With text keys the label
            // is the key, so the second X has to bring the same text.
            if (keyType == kKeyNumber) {
                s.subSortField = kSubSort;
                s.subSortType = kKeyNumber;
            }
            CKzChart c = chartIn(kBandSummary, 0, {s});
            auto sub = [&](const std::string& label, double key, double value, std::vector<double> parts) {
                run.keys[kSubSort] = ChartKey{"", key, 0};
                run.parts[kSubValue] = partsOf(std::move(parts));
                feedSub(c, run, label, value);
            };
            sub("X", 0.0, k.first, {1, 2, 3});
            sub("Y", 1, 7, {7});
            sub(keyType == kKeyText ? "X" : "X again", -0.0, k.second, {10, 20});
            feed(c, run, "cat", 1);
            ChartArrays a = arrays(c, run);
            // Three sub-points give two legend columns. The test stops here on a mismatch because
            // values[1] is read below.
            ASSERT_EQ(a.series, 2) << keyType << " " << k.kind;
            EXPECT_EQ(a.seriesLabels, (std::vector<std::string>{"X", "Y"}));
            EXPECT_NEAR(a.values[0], k.expected, 1e-9) << keyType << " " << k.kind;
            EXPECT_EQ(a.values[1], 7);  // a single node keeps the value it came with
        }
    }
    // Without combining both X nodes stay.
    FakeRun run;
    CKzChart c = chartIn(kBandSummary, 0, {subSeries()});
    // Each sub-point now has a column of its own, though both are labelled X.
    c.subCombineDuplicates = 0;
    feedSub(c, run, "X", 1);
    feedSub(c, run, "X", 2);
    feed(c, run, "cat", 1);
    EXPECT_EQ(arrays(c, run).values, (std::vector<double>{1, 2}));
}

TEST(ChartCollect, PooledVarianceKeepsItsDigitsOnLargeValues) {
    // Values near 1e9 differing by units: a difference of sums of squares
    // loses them all; pooling means and M2 does not.
    TotalParts a{2, 1e9 + 1, 2}, b{2, 1e9 + 3, 2};  // {1e9, 1e9+2} and {1e9+2, 1e9+4}
    // By hand, M2 is 2 + 2 plus 4 for the distance between the two means, so 8, and 8 over 4
    // values is 2. The squares of the values are near 1e18, where neighbouring doubles are 128
    // apart.
    TotalParts p = a.pooled(b);
    EXPECT_DOUBLE_EQ(p.mean, 1e9 + 2);
    EXPECT_DOUBLE_EQ(p.variance(), 2.0);
    EXPECT_EQ((TotalParts{3, 5, 0}).variance(), 0.0);
    // Without any values the result is 0 and not the NaN of 0 / 0.
    EXPECT_EQ((TotalParts{}).deviation(), 0.0);
}

TEST(ChartCollect, SortingFollowsTheKeyTypeAndOrder) {
    struct Case {
        int type;
        bool ascending;
        std::vector<ChartKey> keys;
        std::vector<std::string> order;  // labels in drawing order
    };
    // In the date and time row the day decides first: day 6 precedes both 7s, and then 0.25
    // precedes 0.5.
    const Case cases[] = {
        {kKeyText, true, {text("b"), text("a"), text("c")}, {"1", "0", "2"}},
        {kKeyText, false, {text("b"), text("a"), text("c")}, {"2", "0", "1"}},
        {kKeyNumber, true, {{"", 10, 0}, {"", -1, 0}, {"", 2, 0}}, {"1", "2", "0"}},
        {kKeyDate, true, {{"", 0, 2451545}, {"", 0, 2451544}, {"", 0, 2460000}}, {"1", "0", "2"}},
        {kKeyDateTime, true, {{"", 0.5, 7}, {"", 0.25, 7}, {"", 0.1, 6}}, {"2", "1", "0"}},
    };
    for (const auto& k : cases) {
        FakeRun run;
        ChartList s = plainSeries();
        // The key is separate from the label here, so the label can be the arrival number and the
        // drawn labels show where each arrival went.
        s.sortField = kSort;
        s.sortType = k.type;
        s.sortAscending = k.ascending;
        CKzChart c = chartIn(kBandSummary, 0, {s});
        for (std::size_t i = 0; i < k.keys.size(); ++i) {
            run.keys[kSort] = k.keys[i];
            feed(c, run, std::to_string(i), 1);
        }
        EXPECT_EQ(arrays(c, run).labels, k.order) << k.type << k.ascending;
    }
}

TEST(ChartCollect, SubCategoriesFillALegendMatrix) {
    FakeRun run;
    CKzChart c = chartIn(kBandSummary, 0, {subSeries()});
    feedSub(c, run, "A", 1);
    feedSub(c, run, "B", 2);
    feed(c, run, "first", 3);
    feedSub(c, run, "C", 4);
    feedSub(c, run, "B", 5);
    feed(c, run, "second", 9);
    ChartArrays a = arrays(c, run);
    EXPECT_EQ(a.points, 2);
    EXPECT_EQ(a.series, 3);
    EXPECT_EQ(a.seriesLabels, (std::vector<std::string>{"A", "B", "C"}));
    // One row for each category and one column for each legend entry, so point 1, series 2 is at 1
    // * 3 + 2 = 5 and holds C's 4. A sub-category absent from a category gives 0. The categories'
    // own values, 3 and 9, do not appear.
    EXPECT_EQ(a.values, (std::vector<double>{1, 2, 0, 0, 5, 4}));
}

TEST(ChartCollect, SubCategoryOrderHoldsAcrossCategories) {
    // Descending, under a collation that ignores case: "a" and "A" are one
    // key and one legend column, labelled as it first came.
    struct NoCaseRun : FakeRun {
        int compareText(const std::string& a, const std::string& b) const override {
            return strcasecmp(a.c_str(), b.c_str());
        }
    } run;
    ChartList s = subSeries();
    s.subSortAscending = 0;
    CKzChart c = chartIn(kBandSummary, 0, {s});
    feedSub(c, run, "b", 1);
    feedSub(c, run, "A", 2);
    feed(c, run, "one", 0);
    feedSub(c, run, "a", 3);
    feedSub(c, run, "C", 4);
    feedSub(c, run, "B", 5);
    feed(c, run, "two", 0);
    ChartArrays a = arrays(c, run);
    // The first category sets its columns in descending order, b before A. C first appears in the
    // second category and is added after them, though by key it would precede b. The second row
    // follows these columns: 5 for B, 3 for a, 4 for C.
    EXPECT_EQ(a.seriesLabels, (std::vector<std::string>{"b", "A", "C"}));
    EXPECT_EQ(a.values, (std::vector<double>{1, 2, 0, 5, 3, 4}));

    // Sub-category keys that are not numbers stay apart, each its own column.
    FakeRun plain;
    ChartList n = subSeries();
    n.subSortField = 6;
    n.subSortType = kKeyNumber;
    CKzChart d = chartIn(kBandSummary, 0, {n});
    for (double v : {1.0, 2.0}) {
        // A NaN is not equal even to itself, so the shared label x does not bring the two
        // together.
        plain.keys[6] = ChartKey{"", std::numeric_limits<double>::quiet_NaN(), 0};
        feedSub(d, plain, "x", v);
    }
    feed(d, plain, "cat", 0);
    EXPECT_EQ(arrays(d, plain).values, (std::vector<double>{1, 2}));
}

TEST(ChartCollect, CombinedCategoriesCombineTheirSubPointsAgain) {
    FakeRun run;
    CKzChart c = chartIn(kBandSummary, 0, {subSeries()});
    feedSub(c, run, "X", 1);
    feedSub(c, run, "Y", 2);
    feed(c, run, "cat", 3);
    feedSub(c, run, "Y", 10);
    feedSub(c, run, "X", 20);
    feed(c, run, "cat", 30);
    ChartArrays a = arrays(c, run);
    EXPECT_EQ(a.points, 1);
    EXPECT_EQ(a.seriesLabels, (std::vector<std::string>{"X", "Y"}));
    // Sub-points of the joined categories are matched by key and not by place: X is 1 + 20 and Y
    // is 2 + 10, though the second category sent Y first. The field has no total kind here, and
    // its values are added.
    EXPECT_EQ(a.values, (std::vector<double>{21, 12}));
}

TEST(ChartCollect, SeveralSeriesInterleaveAndAShortOneLeavesGaps) {
    FakeRun run;
    CKzChart c = chartIn(kBandSummary, 0, {plainSeries(kValue), plainSeries(kValue2)});
    run.keys[kLabel] = text("A");
    run.numbers = {{kValue, 1}, {kValue2, 10}};
    c.AddRecordData(run, kValue);
    c.AddRecordData(run, kValue2);
    run.keys[kLabel] = text("B");
    // This replaces the whole map, so the 10 of kValue2 is gone as well.
    run.numbers = {{kValue, 2}};  // the second series gets no value here
    c.AddRecordData(run, kValue);
    c.AddRecordData(run, kValue2);
    ChartArrays a = arrays(c, run);
    EXPECT_EQ(a.points, 2);
    EXPECT_EQ(a.series, 2);
    // With several series and no sub-categories, the legend shows the names of the value fields.
    EXPECT_EQ(a.seriesLabels, (std::vector<std::string>{"F0", "F5"}));
    ASSERT_EQ(a.values.size(), 4u);
    EXPECT_EQ(a.values[0], 1);
    EXPECT_EQ(a.values[1], 10);
    EXPECT_EQ(a.values[2], 2);
    // The gap is NaN, unlike the 0 of an absent sub-category. NaN equals nothing, so it needs
    // isnan instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(a.values[3]));
    EXPECT_TRUE(std::next(c.series.begin())->data.nodes.empty());  // dropped after output
}

TEST(ChartCollect, NumericLabels) {
    // A blank and the two infinities have fixed labels of their own. Ordinary numbers are written
    // out, 1e20 with an exponent.
    const std::pair<double, const char*> cases[] = {
        {kBlankNumber, "0"},
        {-std::numeric_limits<double>::infinity(), "NA"},
        {std::numeric_limits<double>::infinity(), "ERR"},
        {1.5, "1.5"},
        {1e20, "1e+20"},
    };
    for (const auto& [v, label] : cases)
        EXPECT_EQ(makeLabel(noChartRunValues(), 0, kKeyNumber, ChartKey{"", v, 0}), label);
}
