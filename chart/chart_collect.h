#pragma once
// The data a chart series collects while a report runs, and the drawing
// arrays it turns them into when the chart's band is output: points sorted
// by their keys, equal keys combined by the value field's total kind, and
// sub-categories laid out in legend columns.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "chart/chart_values.h"
#include "chart/sub_categories.h"

namespace kz::chart {

class ChartList;

// One collected category data point.
struct ValueNode {
    int breakLevel = 8;  // the chart's break level when the node was added
    int breakIndex = 9;  // the outermost group whose value changed at that record
    double value = 0;
    TotalParts parts;  // average, deviation and variance totals: what they accumulated
    // Its sort and label keys, entries of the series' category key tables
    // (kSortTableLabel set: the label is an entry of the sort keys).
    std::uint32_t sort = 0, label = 0;
    std::vector<SubNode> children;  // its sub-category nodes (their keys in the series' pending key tables)
};

// The keys of a series' category nodes, each distinct key kept once.
struct CategoryKeys {
    KeyTable sorts, labels;
    const ChartKey& sortKey(const ValueNode& n) const { return sorts[n.sort]; }
    const ChartKey& labelKey(const ValueNode& n) const {
        return n.label & kSortTableLabel ? sorts[n.label & ~kSortTableLabel] : labels[n.label];
    }
};

// What a series collected: category nodes (in a deque: a node per record
// of a record-level value, never moved as they grow), the sub-category
// nodes received since the last category node, and the first category
// node not yet drawn. A copy of a series starts with nothing collected.
struct SeriesData {
    std::deque<ValueNode> nodes;
    CategoryKeys keys;
    SubCategories pending;
    std::size_t cursor = 0;

    SeriesData() = default;
    SeriesData(const SeriesData&) {}
    SeriesData& operator=(const SeriesData&) { return *this; }
    SeriesData(SeriesData&&) = default;
    SeriesData& operator=(SeriesData&&) = default;
    void reset() { *this = SeriesData(); }
};

// Where a series sits: its chart's band code, level and combine flags.
struct ChartPlace {
    int bandCode = 0;
    int level = 0;
    bool combine = true, subCombine = true;
};

// The drawing arrays of one series: point count, legend count (at least
// 1), values point-major (legendCount per point), category labels and the
// sub-category legend labels.
struct SeriesArrays {
    int points = 0;
    int legendCount = 1;
    std::vector<double> values;
    std::vector<std::string> labels;
    std::vector<std::string> legendLabels;
};

// ChartList::AddRecordData: one data point from the field's current values
// (the value field or the sub-category value field of the series). False
// when nothing was added.
bool addSeriesRecordData(ChartList& series, const ChartPlace& place, const ChartRunValues& run, int field,
                         int breakLevel);
// Whether the series takes the field's values at its place: as its value
// (isValue) or its sub-category value; a footer or summary chart takes no
// value field of its own level or an inner one.
bool takesValue(const ChartList& series, const ChartPlace& place, int field, bool& isValue);
// The point of a value already read (addSeriesRecordData after its read):
// its keys read from the run and its node added. kind is the value field's
// total kind, parts what it accumulated when it keeps them. (The frequent
// case, a sub-category labelled by a key that is not text, is
// addSeriesValue in chart/series_value.h.)
bool addSeriesKeys(ChartList& series, const ChartPlace& place, const ChartRunValues& run, bool isValue, int kind,
                   double value, const TotalParts& parts, int breakLevel);

// PointCount: how many category nodes from the cursor the next drawing takes
// at this chart level (1 with none).
int pointCount(const ChartList& series, const ChartPlace& place, int level);

// BuildDrawArrays: the series' drawing arrays; the cursor moves past the
// nodes drawn. False when a wanted category node is missing.
bool buildDrawArrays(ChartList& series, const ChartPlace& place, const ChartRunValues& run, SeriesArrays& out);

// MakeLabel: the label text of a key of the given type.
std::string makeLabel(const ChartRunValues& run, int field, int keyType, const ChartKey& key);


}  // namespace kz::chart
