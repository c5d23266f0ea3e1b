// Collected chart data and the drawing arrays made from it.
#include "chart/chart_collect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "chart/chart_check.h"
#include "chart/chart_series.h"
#include "chart/series_value.h"
#include "services/calendar.h"

namespace kz::chart {

TotalParts TotalParts::pooled(const TotalParts& o) const {
    const double n = count + o.count;
    if (n <= 0) return {0, 0, 0};
    const double delta = o.mean - mean;
    TotalParts r;
    r.count = n;
    r.mean = mean + delta * (o.count / n);
    r.m2 = std::max(0.0, m2 + o.m2 + delta * delta * (count * o.count / n));
    return r;
}

std::string ChartRunValues::formatKey(int /*field*/, int keyType, const ChartKey& key) const {
    char buf[64];
    switch (keyType) {
    case kKeyDate: std::snprintf(buf, sizeof buf, "%d", key.day); break;
    case kKeyDateTime: std::snprintf(buf, sizeof buf, "%d %g", key.day, key.number); break;
    case kKeyLogical: return key.day ? "T" : "F";
    default: std::snprintf(buf, sizeof buf, "%g", key.number); break;
    }
    return buf;
}

bool ChartRunValues::numberKey(int field, int keyType, double& number, std::int32_t& day) const {
    const auto k = key(field, keyType);
    if (!k) return false;
    number = k->number;
    day = k->day;
    return true;
}

bool ChartRunValues::chartValue(int field, int kind, double& value, TotalParts& parts) const {
    const auto v = number(field);
    if (!v) return false;
    value = *v;
    if (keepsParts(kind)) parts = totalParts(field);
    return true;
}

ChartRunValues& noChartRunValues() {
    static ChartRunValues none;
    return none;
}

namespace {

bool collectsAtOutput(int band) { return isGroupFooterBand(band) || band == kBandSummary; }
bool drawsBeforeData(int band) { return band == kBandTitle || isGroupHeaderBand(band); }

// One sub-category point of a block: its keys (those of the series' key
// tables), value and what its total accumulated. Its label text is made
// only for the legend column it heads.
struct SubPoint {
    const ChartKey* key = nullptr;
    const ChartKey* labelKey = nullptr;
    std::uint32_t rank = 0;  // its key's place in the drawing's order
    double value = 0;
    TotalParts parts;
};

// One point of a block being built: its key, label, value and what its
// total accumulated, with its own sub-category points.
// Its keys are those of the collected node it came from (which outlives
// the block), so that a block of many points moves no key text.
struct Point {
    const ChartKey* key = nullptr;
    const ChartKey* labelKey = nullptr;  // its label text is made only when the point is drawn
    bool labelMade = false;
    std::string label;
    double value = 0;
    TotalParts parts;
    std::vector<SubPoint> subs;
};

// How the points of one block are ordered and combined.
struct BlockRules {
    int keyType = kKeyText;
    bool ascending = true;
    bool combine = true;
    int kind = kNotTotal;
};

Point pointOf(const ValueNode& node, const CategoryKeys& keys) {
    Point p;
    p.key = &keys.sortKey(node);
    p.labelKey = &keys.labelKey(node);
    p.value = node.value;
    p.parts = node.parts;
    return p;
}

// The label text of a point, made once.
const std::string& labelOf(const ChartRunValues& run, int field, int keyType, Point& p) {
    if (!p.labelMade) {
        p.label = makeLabel(run, field, keyType, *p.labelKey);
        p.labelMade = true;
    }
    return p.label;
}

// The value of a run of points with equal keys, and their pooled parts.
template <class P>
double combinedValue(const P* first, const P* last, int kind, TotalParts& parts) {
    parts = TotalParts{};
    for (const P* p = first; p != last; ++p) parts = parts.pooled(p->parts);
    switch (kind) {
    case kTotalAverage: return parts.count > 0 ? parts.mean : first->value;
    case kTotalMinimum: {
        double v = first->value;
        for (const P* p = first; p != last; ++p) v = std::min(v, p->value);
        return v;
    }
    case kTotalMaximum: {
        double v = first->value;
        for (const P* p = first; p != last; ++p) v = std::max(v, p->value);
        return v;
    }
    case kTotalStdDeviation: return parts.deviation();
    case kTotalVariance: return parts.variance();
    default: {
        double v = 0;
        for (const P* p = first; p != last; ++p) v += p->value;
        return v;
    }
    }
}

// A run of points with equal keys as its first point.
template <class P>
void combineRun(const BlockRules& rules, P* first, P* last) {
    TotalParts parts;
    const double value = combinedValue(first, last, rules.kind, parts);
    first->value = value;
    first->parts = parts;
    if constexpr (std::is_same_v<P, Point>)
        for (P* p = first + 1; p != last; ++p)
            for (auto& sub : p->subs) first->subs.push_back(sub);
}

template <class P>
void sortAndCombine(const ChartRunValues& run, const BlockRules& rules, const BlockRules* subRules,
                    std::vector<P>& block, bool gather = true);

// The sub-points of combined points: sorted and combined again.
template <class P>
void recombineSubs(const ChartRunValues& run, const BlockRules* subRules, P& p) {
    if constexpr (std::is_same_v<P, Point>)
        if (subRules) sortAndCombine(run, *subRules, nullptr, p.subs);
}

// Equal keys gathered by hashing before the sort, in order of first
// appearance, so that the sort moves one point per key: the same points,
// values and order of sub-points as sorting first and combining the runs of
// equal keys.
template <class P>
void gatherEqualKeys(const ChartRunValues& run, const BlockRules& rules, const BlockRules* subRules,
                     std::vector<P>& block) {
    std::unordered_map<KeyBits, std::uint32_t, KeyBitsHash> groupOf;
    groupOf.reserve(block.size());
    std::vector<std::uint32_t> group(block.size());
    std::vector<std::uint32_t> sizes;
    for (std::size_t i = 0; i < block.size(); ++i) {
        const auto bits = keyBits(rules.keyType, *block[i].key);
        if (!bits) return;
        auto [it, added] = groupOf.try_emplace(*bits, static_cast<std::uint32_t>(sizes.size()));
        if (added) sizes.push_back(0);
        group[i] = it->second;
        ++sizes[it->second];
    }
    if (sizes.size() == block.size()) return;
    // Each group's points side by side, in their order, then one point each.
    std::vector<std::uint32_t> start(sizes.size() + 1, 0);
    for (std::size_t g = 0; g < sizes.size(); ++g) start[g + 1] = start[g] + sizes[g];
    std::vector<P> ordered(block.size());
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < block.size(); ++i) ordered[next[group[i]]++] = std::move(block[i]);
    block.clear();
    block.reserve(sizes.size());
    for (std::size_t g = 0; g < sizes.size(); ++g) {
        P* first = ordered.data() + start[g];
        P* last = ordered.data() + start[g + 1];
        if (last - first > 1) {
            combineRun(rules, first, last);
            recombineSubs(run, subRules, *first);
        }
        block.push_back(std::move(*first));
    }
}

// SortBlock and CombineDuplicates: the block in key order; runs of equal
// keys become one point with the first one's key and label. The sub-points
// of combined points are joined, then sorted and combined again. The sort
// orders indices and moves each point once.
template <class P>
void sortAndCombine(const ChartRunValues& run, const BlockRules& rules, const BlockRules* subRules,
                    std::vector<P>& block, bool gather) {
    if (block.size() < 2) return;
    if (rules.combine && gather) gatherEqualKeys(run, rules, subRules, block);
    std::vector<std::uint32_t> order(block.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = compareKeys(run, rules.keyType, *block[a].key, *block[b].key);
        return rules.ascending ? c < 0 : c > 0;
    });
    {
        std::vector<P> sorted;
        sorted.reserve(block.size());
        for (std::uint32_t i : order) sorted.push_back(std::move(block[i]));
        block = std::move(sorted);
    }
    if (!rules.combine) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < block.size();) {
        std::size_t j = i + 1;
        while (j < block.size() && compareKeys(run, rules.keyType, *block[i].key, *block[j].key) == 0) ++j;
        if (j > i + 1) {
            combineRun(rules, &block[i], &block[0] + j);
            recombineSubs(run, subRules, block[i]);
        }
        if (kept != i) block[kept] = std::move(block[i]);
        ++kept;
        i = j;
    }
    block.resize(kept);
}

// The current values of the label, sort and value fields as one point;
// its sort key kept in key.
Point currentPoint(const ChartRunValues& run, int valueField, int labelField, int labelType, int sortField,
                   int sortType, ChartKey& key) {
    Point p;
    if (auto v = run.number(valueField)) p.value = *v;
    if (auto k = run.key(labelField, labelType)) p.label = makeLabel(run, labelField, labelType, *k);
    p.labelMade = true;
    key = run.key(sortField, sortType).value_or(ChartKey{});
    p.key = &key;
    p.parts = run.totalParts(valueField);
    return p;
}

// A sub-category node as a point: one node as it came, several combined as
// the drawing combines points of equal keys.
SubPoint pointOf(const SubNode& node, int kind, const SubCategories& keys) {
    SubPoint p;
    p.key = &keys.sortKey(node);
    p.labelKey = &keys.labelKey(node);
    p.parts = node.parts;
    if (node.count == 1) {
        p.value = node.first;
        return p;
    }
    switch (kind) {
    case kTotalAverage: p.value = node.parts.count > 0 ? node.parts.mean : node.first; break;
    case kTotalStdDeviation: p.value = node.parts.deviation(); break;
    case kTotalVariance: p.value = node.parts.variance(); break;
    default: p.value = node.running; break;
    }
    return p;
}

// A category's nodes as (rank << 32 | index), ordered: equal ranks in the
// order the nodes came. Counted out by rank when the ranks in use are few
// beside the nodes, as for most categories; sorted otherwise.
std::vector<std::uint64_t> rankOrder(const std::vector<SubNode>& nodes, const std::vector<std::uint32_t>& ranks) {
    std::vector<std::uint64_t> order(nodes.size());
    std::uint32_t limit = 0;
    for (const SubNode& n : nodes) limit = std::max(limit, ranks[n.sort] + 1);
    if (limit > 4 * nodes.size() + 64) {
        for (std::size_t i = 0; i < nodes.size(); ++i) order[i] = (std::uint64_t{ranks[nodes[i].sort]} << 32) | i;
        std::sort(order.begin(), order.end());
        return order;
    }
    std::vector<std::uint32_t> next(std::size_t{limit} + 1, 0);
    for (const SubNode& n : nodes) ++next[ranks[n.sort] + 1];
    for (std::uint32_t r = 0; r < limit; ++r) next[r + 1] += next[r];
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::uint32_t rank = ranks[nodes[i].sort];
        order[next[rank]++] = (std::uint64_t{rank} << 32) | i;
    }
    return order;
}

// A category's sub-category points in key order, equal keys combined (as
// sorting and combining them would): ordered by their keys' ranks, equal
// ranks in the order they came.
std::vector<SubPoint> subPoints(const std::vector<SubNode>& nodes, const BlockRules& rules, const SubCategories& keys,
                                const std::vector<std::uint32_t>& ranks) {
    const std::vector<std::uint64_t> order = rankOrder(nodes, ranks);
    std::vector<SubPoint> subs;
    subs.reserve(nodes.size());
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i + 1;
        const auto rank = static_cast<std::uint32_t>(order[i] >> 32);
        while (rules.combine && j < order.size() && static_cast<std::uint32_t>(order[j] >> 32) == rank) ++j;
        SubPoint p = pointOf(nodes[order[i] & 0xFFFFFFFFu], rules.kind, keys);
        p.rank = rank;
        if (j > i + 1) {
            std::vector<SubPoint> run;
            for (std::size_t k = i; k < j; ++k) run.push_back(pointOf(nodes[order[k] & 0xFFFFFFFFu], rules.kind, keys));
            p.value = combinedValue(run.data(), run.data() + run.size(), rules.kind, p.parts);
        }
        subs.push_back(p);
        i = j;
    }
    return subs;
}

// The legend columns of the sub-points: positional when every category has
// the keys of the first in the same order, else one column per distinct
// key in order of first appearance.
void layOutLegend(const ChartRunValues& run, const ChartList& series, std::vector<Point>& block, SeriesArrays& out) {
    auto subLabel = [&](const SubPoint& p) {
        return makeLabel(run, series.subLabelField, series.subLabelType, *p.labelKey);
    };
    auto legendText = [](const std::string& s) { return s.empty() ? std::string(" ") : s; };
    auto& first = block.front().subs;
    bool uniform = true;
    for (const auto& p : block) {
        if (p.subs.size() != first.size()) {
            uniform = false;
            break;
        }
        for (std::size_t k = 0; uniform && k < first.size(); ++k) uniform = p.subs[k].rank == first[k].rank;
        if (!uniform) break;
    }
    const std::size_t points = block.size();
    if (uniform) {
        const std::size_t cols = std::max<std::size_t>(1, first.size());
        out.legendCount = static_cast<int>(cols);
        out.values.assign(points * cols, 0.0);
        for (auto& s : first) out.legendLabels.push_back(legendText(subLabel(s)));
        for (std::size_t i = 0; i < points; ++i)
            for (std::size_t k = 0; k < block[i].subs.size(); ++k) out.values[i * cols + k] = block[i].subs[k].value;
        return;
    }
    // One column per rank (equal keys).
    std::unordered_map<std::uint32_t, std::size_t> column;
    std::vector<std::pair<std::size_t, std::size_t>> cells;  // (point, column) per sub-point
    std::vector<const SubPoint*> subs;
    for (std::size_t i = 0; i < points; ++i) {
        for (auto& s : block[i].subs) {
            auto [it, added] = column.try_emplace(s.rank, out.legendLabels.size());
            if (added) out.legendLabels.push_back(legendText(subLabel(s)));
            cells.emplace_back(i, it->second);
            subs.push_back(&s);
        }
    }
    const std::size_t cols = std::max<std::size_t>(1, out.legendLabels.size());
    out.legendCount = static_cast<int>(cols);
    out.values.assign(points * cols, 0.0);
    // With combining off a category can hold a key twice: its first point fills the cell.
    std::vector<bool> filled(points * cols, false);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const std::size_t at = cells[c].first * cols + cells[c].second;
        if (filled[at]) continue;
        filled[at] = true;
        out.values[at] = subs[c]->value;
    }
}

}  // namespace

std::string makeLabel(const ChartRunValues& run, int field, int keyType, const ChartKey& key) {
    switch (keyType) {
    case kKeyText: return key.text;
    case kKeyNumber: {
        const double v = key.number;
        if (isBlankNumber(v)) return "0";
        if (std::isinf(v)) return v < 0 ? "NA" : "ERR";
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", v);
        return buf;
    }
    default: {
        std::string s = run.formatKey(field, keyType, key);
        if (s.size() > 100) s.resize(100);
        return s;
    }
    }
}

bool takesValue(const ChartList& s, const ChartPlace& place, int field, bool& isValue) {
    isValue = field == s.valueField;
    if (!isValue && !(s.hasSubCategory() && field == s.subValueField)) return false;
    return !(isValue && collectsAtOutput(place.bandCode) && place.level >= s.valueLevel);
}

bool addSeriesRecordData(ChartList& s, const ChartPlace& place, const ChartRunValues& run, int field, int breakLevel) {
    bool isValue = false;
    if (!takesValue(s, place, field, isValue)) return false;
    const int kind = run.totalKind(field);
    double value = 0;
    TotalParts parts;
    if (!run.chartValue(field, kind, value, parts)) return false;
    return addSeriesValue(s, place, run, isValue, kind, value, parts, breakLevel);
}

bool addSeriesKeys(ChartList& s, const ChartPlace& place, const ChartRunValues& run, bool isValue, int kind,
                   double value, const TotalParts& parts, int breakLevel) {
    auto& data = s.data;
    if (!isValue) {
        const int labelField = s.subLabelField, labelType = s.subLabelType;
        const int sortField = s.subSortField, sortType = s.subSortType;
        if (subKeyIsNumber(s)) return addSubNumber(s, place, run, kind, value, parts);
        if (labelField == sortField && labelType == sortType) {
            const auto key = run.key(sortField, sortType);
            if (!key) return false;
            data.pending.add(run, sortType, place.subCombine, kind, *key, nullptr, value, parts);
            return true;
        }
        const auto label = run.key(labelField, labelType);
        if (!label) return false;
        const auto sort = run.key(sortField, sortType);
        data.pending.add(run, sortType, place.subCombine, kind, sort ? *sort : ChartKey{}, &*label, value, parts);
        return true;
    }
    const int labelField = s.labelField, labelType = s.labelType;
    const int sortField = s.sortField, sortType = s.sortType;
    const auto label = run.key(labelField, labelType);
    if (!label) return false;
    ValueNode node;
    node.breakLevel = breakLevel;
    node.breakIndex = run.outermostBreak();
    node.value = value;
    node.parts = parts;
    if (labelField == sortField && labelType == sortType) {
        node.sort = data.keys.sorts.find(*label);
        node.label = node.sort | kSortTableLabel;
    } else {
        const auto sort = run.key(sortField, sortType);
        node.sort = data.keys.sorts.find(sort ? *sort : ChartKey{});
        node.label = data.keys.labels.find(*label);
    }
    node.children = data.pending.take();
    data.nodes.push_back(std::move(node));
    return true;
}

int pointCount(const ChartList& s, const ChartPlace& place, int level) {
    const auto& nodes = s.data.nodes;
    int count = 1;
    std::size_t i = s.data.cursor;
    if (i >= nodes.size()) return 1;
    const bool beforeData = drawsBeforeData(place.bandCode);
    for (;;) {
        if (level > nodes[i].breakLevel) break;
        if (beforeData && count > 1 && level > nodes[i].breakIndex) {
            --count;
            break;
        }
        if (++i >= nodes.size()) break;
        ++count;
    }
    return count;
}

bool buildDrawArrays(ChartList& s, const ChartPlace& place, const ChartRunValues& run, SeriesArrays& out) {
    out = SeriesArrays{};
    const int level = place.level;
    int n = pointCount(s, place, level);
    if (isGroupHeaderBand(place.bandCode)) {
        const int reset = run.totalResetGroup(s.valueField);
        if ((reset >= 0 && reset <= 7 && reset < level) ||
            (run.isCalculation(s.valueField) && s.valueLevel - 1 < level))
            n = 1;
    }
    auto& data = s.data;
    const std::size_t available = data.nodes.size() - std::min(data.cursor, data.nodes.size());
    const BlockRules rules{s.sortType, s.sortAscending != 0, place.combine, run.totalKind(s.valueField)};
    std::vector<Point> block;
    block.reserve(static_cast<std::size_t>(std::max(1, n)));
    ChartKey currentKey;               // the current point's sort key
    std::vector<SubNode> pendingSubs;  // and its sub-category nodes
    if (!s.hasSubCategory()) {
        if (available == 0) {
            block.push_back(
                currentPoint(run, s.valueField, s.labelField, s.labelType, s.sortField, s.sortType, currentKey));
        } else {
            const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), available);
            for (std::size_t k = 0; k < take; ++k) block.push_back(pointOf(data.nodes[data.cursor + k], data.keys));
            data.cursor += take;
        }
        sortAndCombine(run, rules, nullptr, block);
        out.points = static_cast<int>(block.size());
        for (auto& p : block) {
            out.values.push_back(p.value);
            out.labels.push_back(labelOf(run, s.labelField, s.labelType, p));
        }
        return true;
    }
    const BlockRules subRules{s.subSortType, s.subSortAscending != 0, place.subCombine, run.totalKind(s.subValueField)};
    const auto& ranks = data.pending.ranks(run, subRules.keyType, subRules.ascending);
    for (int k = 0; k < n; ++k) {
        const std::size_t at = data.cursor + static_cast<std::size_t>(k);
        Point p;
        if (at < data.nodes.size()) {
            p = pointOf(data.nodes[at], data.keys);
            p.subs = subPoints(data.nodes[at].children, subRules, data.pending, ranks);
        } else {
            if (n > 1) return false;
            p = currentPoint(run, s.valueField, s.labelField, s.labelType, s.sortField, s.sortType, currentKey);
            pendingSubs = data.pending.take();
            p.subs = subPoints(pendingSubs, subRules, data.pending, ranks);
        }
        block.push_back(std::move(p));
    }
    data.cursor = std::min(data.nodes.size(), data.cursor + static_cast<std::size_t>(n));
    sortAndCombine(run, rules, &subRules, block);
    out.points = static_cast<int>(block.size());
    for (auto& p : block) out.labels.push_back(labelOf(run, s.labelField, s.labelType, p));
    layOutLegend(run, s, block, out);
    return true;
}

}  // namespace kz::chart
