#include "document/totals_groups.h"

#include <algorithm>
#include <cstring>

namespace kz::doc {

namespace {

std::uint32_t hashOf(std::uint8_t depth, std::span<const std::uint8_t> key) {
    std::uint64_t h = 1469598103934665603ull ^ depth;
    for (const std::uint8_t b : key) h = (h ^ b) * 1099511628211ull;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace

std::uint32_t TotalsGroups::find(std::uint8_t depth, std::span<const std::uint8_t> key, std::uint32_t parent,
                                 std::span<const std::uint8_t> start, bool& created) {
    created = false;
    if (buckets_.empty()) buckets_.assign(1024, kNone);
    const std::uint32_t hash = hashOf(depth, key);
    for (std::uint32_t i = buckets_[hash & (buckets_.size() - 1)]; i != kNone; i = groups_[i].next) {
        const Group& g = groups_[i];
        if (g.hash == hash && g.depth == depth && g.keyLength == key.size() &&
            std::equal(key.begin(), key.end(), keys_.begin() + g.keyOffset))
            return i;
    }
    if (groups_.size() * 4 >= buckets_.size() * 3) grow();
    Group g;
    g.parent = parent;
    g.depth = depth;
    g.hash = hash;
    g.keyOffset = static_cast<std::uint32_t>(keys_.size());
    g.keyLength = static_cast<std::uint32_t>(key.size());
    keys_.insert(keys_.end(), key.begin(), key.end());
    g.values = static_cast<std::uint32_t>(values_.size());
    values_.insert(values_.end(), start.begin(), start.end());
    const auto index = static_cast<std::uint32_t>(groups_.size());
    std::uint32_t& head = buckets_[hash & (buckets_.size() - 1)];
    g.next = head;
    head = index;
    groups_.push_back(std::move(g));
    created = true;
    return index;
}

void TotalsGroups::grow() {
    buckets_.assign(buckets_.size() * 2, kNone);
    for (std::uint32_t i = 0; i < groups_.size(); ++i) {
        std::uint32_t& head = buckets_[groups_[i].hash & (buckets_.size() - 1)];
        groups_[i].next = head;
        head = i;
    }
}

std::span<const std::uint8_t> TotalsGroups::key(std::uint32_t group) const {
    const Group& g = groups_[group];
    return {keys_.data() + g.keyOffset, g.keyLength};
}

void TotalsGroups::setSortRecord(std::uint32_t group, std::span<const std::uint8_t> record) {
    Group& g = groups_[group];
    g.sortOffset = static_cast<std::uint32_t>(sorts_.size());
    g.sortLength = static_cast<std::uint32_t>(record.size());
    sorts_.insert(sorts_.end(), record.begin(), record.end());
}

void TotalsGroups::addPending(std::uint32_t group, std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t>& p = groups_[group].pending;
    p.insert(p.end(), bytes.begin(), bytes.end());
    pendingBytes_ += bytes.size();
}

std::size_t TotalsGroups::bytes() const {
    return groups_.capacity() * sizeof(Group) + buckets_.capacity() * sizeof(std::uint32_t) + keys_.capacity() +
           values_.capacity() + sorts_.capacity() + pendingBytes_;
}

}  // namespace kz::doc
