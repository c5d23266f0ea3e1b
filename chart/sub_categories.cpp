// The sub-category nodes of the category being received.
#include "chart/sub_categories.h"

namespace kz::chart {

void SubCategories::add(const ChartRunValues& run, int keyType, bool combine, int kind, const ChartKey& sort,
                        const ChartKey* label, double value, const TotalParts& parts) {
    // Class numbers hold for one run and key type only, so a change of either rebuilds them before
    // the entry is looked up.
    if (&run != run_ || keyType != keyType_) reindex(run, keyType);
    addEntry(sorts_.find(sort), combine, kind, label, value, parts);
}

std::uint32_t SubCategories::classOf(std::uint32_t entry) {
    // Grows to the whole key table at once, so entries not yet classed read as kUnknownClass.
    if (classes_.size() <= entry) classes_.resize(sorts_.size(), kUnknownClass);
    std::uint32_t& c = classes_[entry];
    if (c != kUnknownClass) return c;
    const ChartKey& key = sorts_[entry];
    std::uint32_t found = kNoClass;
    if (keyType_ == kKeyText)
        found = textClasses_.try_emplace(key, classCount_).first->second;
    else if (const auto bits = keyBits(keyType_, key))
        found = bitClasses_.try_emplace(*bits, classCount_).first->second;
    // An equal key returns its existing class and leaves the count alone. With three classes,
    // numbered 0 to 2, a new key is given 3 and the count becomes 4.
    if (found == classCount_) ++classCount_;
    c = found;
    return c;
}

const std::vector<std::uint32_t>& SubCategories::ranks(const ChartRunValues& run, int keyType, bool ascending) {
    if (&run != run_ || keyType != keyType_) reindex(run, keyType);
    const std::uint32_t entries = sorts_.size();
    // The length tells whether the ranks are current: a new key makes the table longer than
    // ranks_, and reindex empties them.
    if (ranks_.size() == entries && ranksAscending_ == ascending) return ranks_;
    for (std::uint32_t e = 0; e < entries; ++e) classOf(e);
    // One entry standing for each class, the classes ordered by it.
    std::vector<std::uint32_t> first(classCount_, kNoClass);
    for (std::uint32_t e = 0; e < entries; ++e)
        if (const std::uint32_t c = classes_[e]; c != kNoClass && first[c] == kNoClass) first[c] = e;
    std::vector<std::uint32_t> order(classCount_);
    for (std::uint32_t c = 0; c < classCount_; ++c) order[c] = c;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int k = compareKeys(run, keyType, sorts_[first[a]], sorts_[first[b]]);
        return ascending ? k < 0 : k > 0;
    });
    std::vector<std::uint32_t> rankOfClass(classCount_);
    for (std::uint32_t r = 0; r < classCount_; ++r) rankOfClass[order[r]] = r;
    ranks_.assign(entries, 0);
    for (std::uint32_t e = 0; e < entries; ++e) {
        const std::uint32_t c = classes_[e];
        // Ascending entries 30, not-a-number, 10 have two classes: 30 ranks 1, 10 ranks 0, and the
        // middle entry gets 2 + 1 = 3. Ranks can thus have gaps, but stay distinct between
        // classes.
        ranks_[e] = c == kNoClass ? classCount_ + e : rankOfClass[c];
    }
    ranksAscending_ = ascending;
    return ranks_;
}

std::vector<SubNode> SubCategories::take() {
    // Only the slots these nodes used are reset, and this must happen before the nodes move out: a
    // slot left set would send the next category's equal key to a node no longer here. kNoClass
    // fails the size test and is skipped.
    for (const SubNode& n : nodes_) {
        const std::uint32_t c = n.sort < classes_.size() ? classes_[n.sort] : kNoClass;
        if (c < nodeOfClass_.size()) nodeOfClass_[c] = 0;
    }
    lastCount_ = nodes_.size();
    std::vector<SubNode> taken = std::move(nodes_);
    nodes_.clear();
    return taken;
}

// A join that pools parts (or was handed some).
void SubCategories::joinParts(SubNode& n, int kind, double value, const TotalParts& parts) {
    // A single node still holds its parts as they were handed in, so the first join pools them
    // from none; this has to be tested before the count rises.
    if (n.count == 1) n.parts = TotalParts{}.pooled(n.parts);
    ++n.count;
    // Totals that keep no parts (sums, counts, minimums, maximums) pool none.
    if (parts.count > 0 || n.parts.count > 0)
        n.parts = n.parts.pooled(parts);
    else
        n.parts = TotalParts{};
    switch (kind) {
    case kTotalMinimum: n.running = std::min(n.running, value); break;
    case kTotalMaximum: n.running = std::max(n.running, value); break;
    default: n.running += value; break;
    }
}

// The classes anew for another run or key type; nodes already here stay as
// they are (the first of equal keys takes the later ones, the drawing's
// sort combines the rest).
void SubCategories::reindex(const ChartRunValues& run, int keyType) {
    // Both are set first because classOf, called below, reads the key type.
    run_ = &run;
    keyType_ = keyType;
    classes_.clear();
    // The map's ordering holds the run's address, so the map is replaced, not just cleared.
    textClasses_ = std::map<ChartKey, std::uint32_t, KeyOrder>(KeyOrder{&run, keyType});
    bitClasses_.clear();
    classCount_ = 0;
    nodeOfClass_.clear();
    ranks_.clear();
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(nodes_.size()); ++i) {
        const std::uint32_t c = classOf(nodes_[i].sort);
        if (c == kNoClass) continue;
        // classOf may just have raised classCount_, so the slots grow to cover the new class.
        if (nodeOfClass_.size() <= c) nodeOfClass_.resize(classCount_, 0);
        // Slots hold the node index plus one, since 0 means none; a later node of the same class
        // does not displace the first.
        if (nodeOfClass_[c] == 0) nodeOfClass_[c] = i + 1;
    }
}

}  // namespace kz::chart
