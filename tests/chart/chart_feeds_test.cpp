// The run's chart fields handed to their series along the plan made once per
// run: each pass reaches only its own charts, as a chart's own
// AddRecordData does, and the values, keys and combining come out the same.
#include <gtest/gtest.h>

#include "chart/chart_feeds.h"
#include "model/field_entry.h"

namespace kz::chart {
namespace {

struct Report {
    run::RunLayout layout;
    run::RunFields fields;
    int category, amount, sub, sum;
    Report() {
        category = number("CAT");
        amount = number("AMT");
        sub = number("SUB");
        run::RunField total;
        total.format.typeFlags = kFfNumeric;
        total.format.width = 8;
        total.isTotal = true;
        total.total.source = amount;
        total.total.kind = run::TotalKind::Average;
        total.total.level = 0;
        sum = fields.add(std::move(total));
    }
    int number(const char* name) {
        run::RunField f;
        f.name = name;
        f.format.typeFlags = kFfNumeric;
        f.format.width = 8;
        return fields.add(std::move(f));
    }
    // A chart of the group total by category, split by sub-category amounts.
    CKzChart chart(int band) const {
        CKzChart c;
        c.bandCode = band;
        c.level = chartBandLevel(band);
        ChartList s;
        s.valueField = sum, s.labelField = category, s.sortField = category, s.valueLevel = 9;
        s.subValueField = amount, s.subLabelField = sub, s.subSortField = sub;
        s.sortType = s.labelType = s.subSortType = s.subLabelType = kKeyNumber;
        c.series.push_back(s);
        return c;
    }
};

// What a series holds: per category node its value and sub-category values.
std::vector<std::vector<double>> collected(const CKzChart& c) {
    std::vector<std::vector<double>> out;
    const SeriesData& d = c.series.front().data;
    for (const ValueNode& n : d.nodes) {
        out.push_back({n.value, static_cast<double>(n.breakLevel), n.parts.count});
        for (const SubNode& s : n.children) out.back().push_back(s.count == 1 ? s.first : s.running);
    }
    out.push_back({static_cast<double>(d.pending.empty())});
    return out;
}

TEST(ChartFeeds, EachPassFeedsItsOwnChartsAsTheChartItselfDoes) {
    struct Case {
        int band, pass;
        bool on;
        bool collects;
    };
    const Case cases[] = {
        {kBandSummary, 3, true, true},
        {kBandSummary, 2, true, false},
        {kBandSummary, 3, false, false},
        {71, 3, true, true},
        {21, 2, true, true},
        {21, 3, true, false},
        {kBandTitle, 2, true, true},
        {kBandRecord, 3, true, false},
        {kBandRecord, 2, true, false},
        {kBandPageHeader, 3, true, false},
    };
    for (const auto& k : cases) {
        Report r;
        RunChartValues values(r.layout, r.fields, {});
        values.setPassNumber(k.pass);
        values.setCollecting(k.on);
        CKzChart planned = r.chart(k.band), itself = r.chart(k.band);
        ChartFeeds feeds;
        feeds.plan({&planned}, values);
        // Two categories: sub-categories 1, 2, 1 then 2; the averages' parts kept.
        const double rows[][3] = {{1, 1, 10}, {1, 2, 20}, {1, 1, 5}, {2, 2, 7}};
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            r.fields.setNumber(r.category, rows[i][0]);
            r.fields.setNumber(r.sub, rows[i][1]);
            r.fields.setNumber(r.amount, rows[i][2]);
            r.fields.accumulate(r.sum);
            for (int field : {r.amount, r.sum, r.category}) {
                if (field == r.sum && i != 2 && i != 3) continue;  // the total when its group ends
                feeds.feed(values, field);
                itself.AddRecordData(values, field);
            }
        }
        const auto got = collected(planned);
        EXPECT_EQ(got, collected(itself)) << k.band << " pass " << k.pass;
        EXPECT_EQ(got.size() > 1, k.collects) << k.band << " pass " << k.pass;
    }
}

// A footer chart does not take a value field of its own level, nor a field
// that is both value and sub-category value twice.
TEST(ChartFeeds, SeriesTakeAFieldOnlyWhereTheChartItselfWould) {
    Report r;
    RunChartValues values(r.layout, r.fields, {});
    values.setCollecting(true);
    CKzChart own = r.chart(70);
    own.series.front().valueLevel = 1;
    own.level = 1;
    CKzChart twice = r.chart(kBandSummary);
    twice.series.front().subValueField = r.sum;
    CKzChart ownItself = own, twiceItself = twice;
    ChartFeeds feeds;
    feeds.plan({&own, &twice}, values);
    r.fields.setNumber(r.category, 1);
    r.fields.setNumber(r.amount, 3);
    r.fields.accumulate(r.sum);
    feeds.feed(values, r.sum);
    ownItself.AddRecordData(values, r.sum);
    twiceItself.AddRecordData(values, r.sum);
    EXPECT_EQ(collected(own), collected(ownItself));
    EXPECT_EQ(collected(twice), collected(twiceItself));
    EXPECT_TRUE(own.series.front().data.nodes.empty());
    EXPECT_EQ(twice.series.front().data.nodes.size(), 1u);
    EXPECT_TRUE(twice.series.front().data.pending.empty());
}

}  // namespace
}  // namespace kz::chart
