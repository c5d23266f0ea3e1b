#pragma once
// The data a chart series collects while a report runs, and the drawing
// arrays it turns them into when the chart's band is output: points sorted
// by their keys, equal keys combined by the value field's total kind, and
// sub-categories laid out in legend columns.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "chart/chart_values.h"

namespace kz::chart {

class ChartList;

// One sub-category of a category: the first key and label that came (as
// entries of the series' key tables), and the values of every node whose
// key equals it, combined as they came.
struct SubNode {
    std::uint32_t sort = 0;   // its sort key
    std::uint32_t label = 0;  // its label key (kSortTableLabel set: an entry of the sort keys)
    std::uint32_t count = 1;  // how many nodes it combines
    double first = 0;         // the first value
    double running = 0;       // with more than one: their sum, minimum or maximum
    TotalParts parts;         // the first node's parts; with more than one, all of them pooled
};
inline constexpr std::uint32_t kSortTableLabel = 0x80000000u;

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

// The distinct keys a series received, each kept once however many
// records bring it: an entry number per key, found by hashing its exact
// value (the bytes of its text, the bits of its number and day), so that
// an entry is the very key that came.
class KeyTable {
public:
    // The entry of a key, added when new.
    std::uint32_t find(const ChartKey& key);
    // The same for the key without text of this number and day, made only
    // when new.
    std::uint32_t findNumber(double number, std::int32_t day);
    const ChartKey& operator[](std::uint32_t entry) const { return keys_[entry]; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(keys_.size()); }

private:
    void grow();

    std::vector<ChartKey> keys_;
    std::vector<std::uint32_t> slots_;  // open addressing: entry + 1, 0 free
};

// The sub-category nodes received since the last category node. With
// combining on, a node whose key equals one already here joins it, so a
// category holds one node per distinct key (in order of first appearance)
// however many records it spans; keys that order oddly (not a number) are
// kept apart for the sort at drawing. The keys themselves live in the
// series' key tables, which outlast the categories.
class SubCategories {
public:
    // Takes a node: its sort key, label key (nothing: the sort key is its
    // label), value, parts (when its total keeps them) and the total kind
    // of its value field.
    void add(const ChartRunValues& run, int keyType, bool combine, int kind, const ChartKey& sort,
             const ChartKey* label, double value, const TotalParts& parts);
    // The same for a node labelled by its sort key, a key that is not text
    // given by its number and day.
    void addNumber(const ChartRunValues& run, int keyType, bool combine, int kind, double number, std::int32_t day,
                   double value, const TotalParts& parts);
    // The nodes, leaving this empty (the keys stay).
    std::vector<SubNode> take();
    bool empty() const { return nodes_.empty(); }
    const ChartKey& sortKey(const SubNode& n) const { return sorts_[n.sort]; }
    const ChartKey& labelKey(const SubNode& n) const {
        return n.label & kSortTableLabel ? sorts_[n.label & ~kSortTableLabel] : labels_[n.label];
    }

    // Per sort key entry its place in the drawing's order (ascending or
    // not): equal keys share one, a key that is not a number has its own
    // after all others. Made again only when keys came since.
    const std::vector<std::uint32_t>& ranks(const ChartRunValues& run, int keyType, bool ascending);

private:
    // The node of a sort key entry: joined to the one of its class, or new.
    void addEntry(std::uint32_t entry, bool combine, int kind, const ChartKey* label, double value,
                  const TotalParts& parts);
    static void join(SubNode& n, int kind, double value, const TotalParts& parts);
    // The combining class of a sort key entry: equal keys, one class.
    std::uint32_t classOf(std::uint32_t entry);
    void reindex(const ChartRunValues& run, int keyType);

    std::vector<SubNode> nodes_;
    std::size_t lastCount_ = 0;  // the last category's node count: the next one likely has as many
    KeyTable sorts_, labels_;
    // Per sort key entry its class (+1, 0 not yet known); per class the
    // node holding it in this category (+1, 0 none). Texts are one class
    // when the report's collation finds them equal, other keys when their
    // bits are equal; a key that is not a number has no class.
    const ChartRunValues* run_ = nullptr;
    int keyType_ = -1;
    std::vector<std::uint32_t> classes_;
    std::map<ChartKey, std::uint32_t, KeyOrder> textClasses_;
    std::unordered_map<KeyBits, std::uint32_t, KeyBitsHash> bitClasses_;
    std::uint32_t classCount_ = 0;
    std::vector<std::uint32_t> nodeOfClass_;
    std::vector<std::uint32_t> ranks_;
    bool ranksAscending_ = true;
};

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

// Orders two keys of a type (below, equal or above 0).
int compareKeys(const ChartRunValues& run, int keyType, const ChartKey& a, const ChartKey& b);

}  // namespace kz::chart
