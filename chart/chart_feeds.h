#pragma once
// The values of a run's chart fields handed to the series that take them.
// Which series take a field, as value or sub-category value, and the
// field's total kind are found once per run, so that a record's value is
// read once and reaches each series in one call.
#include <vector>

#include "chart/kz_chart.h"
#include "chart/run_chart_values.h"

namespace kz::chart {

class ChartFeeds {
public:
    // The series of these charts that take each field (charts in the
    // record band collect nothing), the total kinds read from run.
    void plan(const std::vector<CKzChart*>& charts, const RunChartValues& run);
    // The field passes its value on, as CKzChart::AddRecordData does for
    // each chart: only while run collects, to the charts of its pass.
    void feed(const RunChartValues& run, int field);

private:
    struct Target {
        ChartList* series = nullptr;
        ChartPlace place;
        bool isValue = false;
    };
    struct Feed {
        int kind = kNotTotal;
        // The targets the chart pre-pass feeds (title and header charts),
        // and those the main pass feeds.
        std::vector<Target> beforeData, afterData;
    };
    std::vector<Feed> feeds_;
    std::vector<int> feedOf_;  // per field its feed, -1 none
};

}  // namespace kz::chart
