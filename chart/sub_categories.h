#pragma once
// The sub-category nodes a series collects for the category being
// received: equal keys joined as they come, so that a category holds one
// node per distinct key however many records it spans.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "chart/chart_keys.h"
#include "chart/chart_values.h"

namespace kz::chart {

// One sub-category of a category: the first key and label that came (as
// entries of the series' key tables), and the values of every node whose
// key equals it, combined as they came.
struct SubNode {
    std::uint32_t sort = 0;   // its sort key
    std::uint32_t label = 0;  // its label key (kSortTableLabel set: an entry of the sort keys)
    std::uint32_t count = 1;  // how many nodes it combines
    double first = 0;         // the first value
    double running = 0;       // their sum (from 0), minimum or maximum so far, the first alone to begin with
    TotalParts parts;         // the first node's parts; with more than one, all of them pooled
};
inline constexpr std::uint32_t kSortTableLabel = 0x80000000u;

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
    // given by its number and day. Inline, with the lookups it makes: most
    // records of a chart with sub-categories come here.
    void addNumber(const ChartRunValues& run, int keyType, bool combine, int kind, double number, std::int32_t day,
                   double value, const TotalParts& parts) {
        if (&run != run_ || keyType != keyType_) reindex(run, keyType);
        addEntry(numberEntry(number, day), combine, kind, nullptr, value, parts);
    }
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
    static constexpr std::uint32_t kUnknownClass = 0xFFFFFFFFu;
    static constexpr std::uint32_t kNoClass = 0xFFFFFFFEu;

    static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;

    // The sort key entry of a key without text. Records come sorted by
    // their groups: a category's sub-categories mostly come in the order
    // they came in the category before, each often on several records in a
    // row. So the key that followed the last one then, and the last one
    // itself, are tried before the hash.
    std::uint32_t numberEntry(double number, std::int32_t day) {
        if (last_ < following_.size()) {
            std::uint32_t& next = following_[last_];
            if (sorts_.holdsNumber(next, number, day)) return last_ = next;
            if (sorts_.holdsNumber(last_, number, day)) return last_;
            next = sorts_.findNumber(number, day);
            last_ = next;
        } else {
            last_ = sorts_.findNumber(number, day);
        }
        if (following_.size() < sorts_.size()) following_.resize(sorts_.size(), kNoEntry);
        return last_;
    }
    // The node of a sort key entry: joined to the one of its class, or new.
    void addEntry(std::uint32_t entry, bool combine, int kind, const ChartKey* label, double value,
                  const TotalParts& parts) {
        if (combine) {
            const std::uint32_t known = entry < classes_.size() ? classes_[entry] : kUnknownClass;
            const std::uint32_t c = known != kUnknownClass ? known : classOf(entry);
            if (c != kNoClass) {
                if (nodeOfClass_.size() <= c) nodeOfClass_.resize(classCount_, 0);
                std::uint32_t& at = nodeOfClass_[c];
                if (at != 0) {
                    join(nodes_[at - 1], kind, value, parts);
                    return;
                }
                at = static_cast<std::uint32_t>(nodes_.size() + 1);
            }
        }
        addNode(entry, kind, label, value, parts);
    }
    void addNode(std::uint32_t entry, int kind, const ChartKey* label, double value, const TotalParts& parts) {
        if (nodes_.empty()) nodes_.reserve(lastCount_);
        SubNode& n = nodes_.emplace_back();
        n.sort = entry;
        n.label = label ? labels_.find(*label) : (entry | kSortTableLabel);
        n.first = value;
        n.running = kind == kTotalMinimum || kind == kTotalMaximum ? value : 0.0 + value;
        n.parts = parts;
    }
    // As the drawing combines a run of equal keys: the sum from 0 in the
    // order they came, the minimum or maximum, and the parts pooled from
    // none. Totals that keep no parts (sums, counts, minimums, maximums,
    // plain values) pool none: the running value alone.
    static void join(SubNode& n, int kind, double value, const TotalParts& parts) {
        if (keepsParts(kind) || !(parts.count <= 0) || !(n.parts.count <= 0)) return joinParts(n, kind, value, parts);
        ++n.count;
        n.parts = TotalParts{};
        if (kind == kTotalMinimum)
            n.running = std::min(n.running, value);
        else if (kind == kTotalMaximum)
            n.running = std::max(n.running, value);
        else
            n.running += value;
    }
    static void joinParts(SubNode& n, int kind, double value, const TotalParts& parts);
    // The combining class of a sort key entry: equal keys, one class.
    std::uint32_t classOf(std::uint32_t entry);
    void reindex(const ChartRunValues& run, int keyType);

    std::vector<SubNode> nodes_;
    std::size_t lastCount_ = 0;  // the last category's node count: the next one likely has as many
    KeyTable sorts_, labels_;
    // The sort key entry of the last key without text, and per entry the
    // one that came after it last time (kNoEntry none).
    std::uint32_t last_ = kNoEntry;
    std::vector<std::uint32_t> following_;
    // Per sort key entry its class (kUnknownClass not yet known, kNoClass
    // none); per class the node holding it in this category (+1, 0 none).
    // Texts are one class when the report's collation finds them equal,
    // other keys when their bits are equal; a key that is not a number has
    // no class.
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

}  // namespace kz::chart
