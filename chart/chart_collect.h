#pragma once
// The data a chart series collects while a report runs, and the drawing
// arrays it turns them into when the chart's band is output: points sorted
// by their keys, equal keys combined by the value field's total kind, and
// sub-categories laid out in legend columns.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "chart/chart_values.h"

namespace kz::chart {

class ChartList;

// One sub-category of a category: the first key and label that came, and
// the values of every node whose key equals it, combined as they came.
struct SubNode {
    ChartKey label, sort;
    double first = 0;    // the first value
    double running = 0;  // with more than one: their sum, minimum or maximum
    TotalParts parts;    // the first node's parts; with more than one, all of them pooled
    int count = 1;       // how many nodes it combines
};

// A non-text key's identity: equal keys (as the drawn chart compares
// them) have equal bits.
struct KeyBits {
    std::uint64_t number = 0;
    std::int64_t day = 0;
    bool operator==(const KeyBits&) const = default;
};
struct KeyBitsHash {
    std::size_t operator()(const KeyBits& k) const;
};

// Orders sort keys of one key type as the drawn chart orders them.
struct KeyOrder {
    const ChartRunValues* run = nullptr;
    int keyType = 0;
    bool operator()(const ChartKey& a, const ChartKey& b) const;
};

// The sub-category nodes received since the last category node. With
// combining on, a node whose key equals one already here joins it, so a
// category holds one node per distinct key (in order of first appearance)
// however many records it spans; keys that order oddly (not a number) are
// kept apart for the sort at drawing.
class SubCategories {
public:
    // Takes a node: its sort key, label key, value, parts (when its total
    // keeps them) and the total kind of its value field.
    void add(const ChartRunValues& run, int keyType, bool combine, int kind, ChartKey sort, ChartKey label,
             double value, const TotalParts& parts);
    // The nodes, leaving this empty.
    std::vector<SubNode> take();
    bool empty() const { return nodes_.empty(); }

private:
    static void join(SubNode& n, int kind, double value, const TotalParts& parts);
    void reindex(const ChartRunValues& run, int keyType);
    // The node of a key, or a new one at the end (second false).
    std::pair<std::uint32_t, bool> find(const ChartKey& key);

    std::vector<SubNode> nodes_;
    std::size_t lastCount_ = 0;  // the last category's node count: the next one likely has as many
    // Key -> its node, while combining: text keys by the report's collation, others by their bits.
    const ChartRunValues* run_ = nullptr;
    int keyType_ = -1;
    std::map<ChartKey, std::uint32_t, KeyOrder> texts_;
    std::unordered_map<KeyBits, std::uint32_t, KeyBitsHash> bits_;
};

// One collected category data point.
struct ValueNode {
    int breakLevel = 8;  // the chart's break level when the node was added
    int breakIndex = 9;  // the outermost group whose value changed at that record
    double value = 0;
    TotalParts parts;  // average, deviation and variance totals: what they accumulated
    ChartKey label, sort;
    std::vector<SubNode> children;  // a category node's sub-category nodes
};

// What a series collected: category nodes, the sub-category nodes received
// since the last category node, and the first category node not yet drawn.
// A copy of a series starts with nothing collected.
struct SeriesData {
    std::vector<ValueNode> nodes;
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
