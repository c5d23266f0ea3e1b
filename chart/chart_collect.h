#pragma once
// The data a chart series collects while a report runs, and the drawing
// arrays it turns them into when the chart's band is output: points sorted
// by their keys, equal keys combined by the value field's total kind, and
// sub-categories laid out in legend columns.
#include <cstddef>
#include <string>
#include <vector>

#include "chart/chart_values.h"

namespace kz::chart {

class ChartList;

// One collected data point.
struct ValueNode {
    int breakLevel = 8;  // the chart's break level when the node was added
    int breakIndex = 9;  // the outermost group whose value changed at that record
    double value = 0;
    TotalParts parts;  // average, deviation and variance totals: what they accumulated
    ChartKey label, sort;
    std::vector<ValueNode> children;  // a category node's sub-category nodes
};

// What a series collected: category nodes, the sub-category nodes received
// since the last category node, and the first category node not yet drawn.
// A copy of a series starts with nothing collected.
struct SeriesData {
    std::vector<ValueNode> nodes;
    std::vector<ValueNode> pending;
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

// PointCount: how many category nodes from the cursor the next drawing takes
// at this chart level (1 with none).
int pointCount(const ChartList& series, const ChartPlace& place, int level);

// BuildDrawArrays: the series' drawing arrays; the cursor moves past the
// nodes drawn. False when a wanted category node is missing.
bool buildDrawArrays(ChartList& series, const ChartPlace& place, const ChartRunValues& run, SeriesArrays& out);

// MakeLabel: the label text of a key of the given type.
std::string makeLabel(const ChartRunValues& run, int field, int keyType, const ChartKey& key);

// Orders two keys of a type (below, equal or above 0).
int compareKeys(const ChartRunValues& run, int keyType, const ChartKey& a, const ChartKey& b);

}  // namespace kz::chart
