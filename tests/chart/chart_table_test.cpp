// Charts fed from a table written by another program, read through the data
// engine: a summary chart's drawing arrays equal SQLite's GROUP BY and the
// statistics module over the same table read by python3-dbfread.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>

#include "chart/kz_chart.h"
#include "run/pass/table_scan_source.h"
#include "tests/support/test_support.h"

using namespace kz;
using namespace kz::chart;

namespace {

std::string output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

// The table's current record as a summary chart sees it in the main pass;
// the value field taken as a total of the given kind over this one record.
struct TableValues : ChartRunValues {
    const run::RunFields* fields = nullptr;
    int kind = kNotTotal;
    bool collecting() const override { return true; }
    int passNumber() const override { return 3; }
    std::optional<double> number(int f) const override { return fields->number(f); }
    std::optional<ChartKey> key(int f, int) const override { return ChartKey{"", fields->number(f), 0}; }
    int totalKind(int) const override { return kind; }
    TotalParts totalParts(int f) const override { return TotalParts{1, fields->number(f), 0}; }
};

}  // namespace

TEST(ChartTable, SummaryChartsEqualSqliteAndStatistics) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const std::string path = test::sharedFixture("xbase/infused-dbf/dbase_31.dbf").string();
    std::string error;
    auto source = run::TableScanSource::open(path, &error);
    ASSERT_TRUE(source) << error;
    run::RunFields fields;
    int category = -1, supplier = -1, price = -1, stock = -1;
    for (int c : source->addTableFields(fields)) {
        if (fields.at(c).name == "CATEGORYID") category = c;
        if (fields.at(c).name == "SUPPLIERID") supplier = c;
        if (fields.at(c).name == "UNITPRICE") price = c;
        if (fields.at(c).name == "UNITSINSTO") stock = c;
    }
    ASSERT_TRUE(category >= 0 && supplier >= 0 && price >= 0 && stock >= 0);
    source->attach(fields);

    // One chart per total kind, and one by category and supplier.
    const int kinds[] = {kNotTotal, kTotalAverage, kTotalVariance, kTotalStdDeviation, kNotTotal};
    std::vector<CKzChart> charts(5);
    std::vector<TableValues> values(5);
    for (std::size_t i = 0; i < charts.size(); ++i) {
        charts[i].bandCode = kBandSummary;
        ChartList s;
        s.valueField = price;
        s.labelField = s.sortField = category;
        s.labelType = s.sortType = kKeyNumber;
        s.valueLevel = 9;
        if (i == 4) {  // units in stock by category, prices by supplier within it
            s.valueField = stock;
            s.subValueField = price;
            s.subLabelField = s.subSortField = supplier;
            s.subLabelType = s.subSortType = kKeyNumber;
        }
        charts[i].series.push_back(s);
        values[i].fields = &fields;
        values[i].kind = kinds[i];
    }
    struct Feed : run::RecordCallback {
        std::vector<CKzChart>* charts;
        std::vector<TableValues>* values;
        int price, stock;
        int OnRecordRead(int type, int) override {
            if (type != 1) return 0;
            for (std::size_t i = 0; i < charts->size(); ++i) {
                (*charts)[i].AddRecordData((*values)[i], price);
                (*charts)[i].AddRecordData((*values)[i], stock);
            }
            return 0;
        }
    } feed;
    feed.charts = &charts;
    feed.values = &values;
    feed.price = price;
    feed.stock = stock;
    while (source->GetNextRecord(feed) == 0) {}

    std::vector<ChartArrays> arrays(charts.size());
    for (std::size_t i = 0; i < charts.size(); ++i) ASSERT_TRUE(charts[i].BuildSeriesArrays(values[i], arrays[i]));
    std::string got;
    char line[160];
    for (int p = 0; p < arrays[0].points; ++p) {
        std::snprintf(line, sizeof line, "C|%s|%.4f|%.4f|%.4f|%.4f\n", arrays[0].labels[p].c_str(), arrays[0].values[p],
                      arrays[1].values[p], arrays[2].values[p], arrays[3].values[p]);
        got += line;
    }
    const ChartArrays& m = arrays[4];
    for (int p = 0; p < m.points; ++p)
        for (int s = 0; s < m.series; ++s) {
            // Unit prices are above 0: an empty cell is a pair without records.
            const double v = m.values[static_cast<std::size_t>(p * m.series + s)];
            if (v == 0) continue;
            std::snprintf(line, sizeof line, "M|%s|%s|%.4f\n", m.labels[p].c_str(), m.seriesLabels[s].c_str(), v);
            got += line;
        }
    // The matrix comes category by category with suppliers in legend order;
    // both sides' lines are compared sorted.
    const std::string want = output("/usr/bin/python3 " + test::sourceFile("tests/chart/chart_oracle.py").string() +
                                    " " + path + " CATEGORYID SUPPLIERID UNITPRICE");
    if (want.empty()) GTEST_SKIP() << "python3-dbfread is not installed";
    auto sortedLines = [](const std::string& text) {
        std::vector<std::string> lines;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    EXPECT_EQ(arrays[0].points, 8);
    EXPECT_EQ(sortedLines(got), sortedLines(want));
}
