/*
 * Stores groups in flat byte arrays addressed by offset, so growing an array moves bytes but
 * leaves group numbers valid. A look-up that misses ends in add, which fills a hash slot and
 * appends the group's key and starting values. Pending records live apart, in chunks linked by
 * number, and setPending must fix their size before the first one is added.
 */
#include "document/totals_groups.h"

#include <algorithm>
#include <cstring>

namespace kz::doc {

// Does not look for an equal key: the caller must have searched first, or the group would exist
// twice.
std::uint32_t TotalsGroups::add(std::uint8_t depth, std::span<const std::uint8_t> key, std::uint32_t hash,
                                std::uint32_t parent, std::span<const std::uint8_t> start) {
    // Growing comes before probing, so the loop below always meets an empty slot. With 1024 slots,
    // the 769th group triggers it (3076 > 3072).
    if (slots_.empty() || (groups_.size() + 1) * 4 > slots_.size() * 3) grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].group != kNone) i = (i + 1) & mask;
    Group g;
    g.parent = parent;
    g.depth = depth;
    g.keyOffset = static_cast<std::uint32_t>(keys_.size());
    g.keyLength = static_cast<std::uint32_t>(key.size());
    keys_.insert(keys_.end(), key.begin(), key.end());
    g.values = static_cast<std::uint32_t>(values_.size());
    values_.insert(values_.end(), start.begin(), start.end());
    // An empty key may have no buffer behind it at all.
    if (!key.empty()) std::memcpy(g.head.data(), key.data(), std::min(key.size(), kInlineKey));
    const auto index = static_cast<std::uint32_t>(groups_.size());
    slots_[i] = {hash, index};
    groups_.push_back(g);
    return index;
}

void TotalsGroups::grow() {
    // Sizes start at 1024 and double, staying powers of two as the mask requires.
    std::vector<Slot> old(std::max<std::size_t>(1024, slots_.size() * 2));
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (s.group == kNone) continue;
        std::size_t i = s.hash & mask;
        while (slots_[i].group != kNone) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

std::span<const std::uint8_t> TotalsGroups::key(std::uint32_t group) const {
    const Group& g = groups_[group];
    return {keys_.data() + g.keyOffset, g.keyLength};
}

void TotalsGroups::setSortRecord(std::uint32_t group, std::span<const std::uint8_t> record) {
    if (sortOffsets_.size() <= group) sortOffsets_.resize(static_cast<std::size_t>(group) + 1, 0);
    sortOffsets_[group] = static_cast<std::uint32_t>(sorts_.size());
    sorts_.insert(sorts_.end(), record.begin(), record.end());
}

bool TotalsGroups::setPending(std::size_t size, std::size_t room, std::size_t expected, std::string* error) {
    pendingSize_ = std::max<std::size_t>(size, 1);
    // A size of 10 gives 1020 / 10 = 102 records a chunk; one above 1020 gets a larger chunk to
    // itself.
    perChunk_ = static_cast<std::uint32_t>(std::max<std::size_t>(1, (kChunkBytes - kChunkHeader) / pendingSize_));
    chunkBytes_ = std::max(kChunkBytes, kChunkHeader + pendingSize_);
    pending_.reset();
    chunks_ = 0;
    // Kept below kNone, so that no chunk's number can be taken for the end of a chain.
    chunksReserved_ = static_cast<std::uint32_t>(std::min<std::size_t>(room / chunkBytes_, kNone - 1));
    // Room for less than one chunk is no error here; addPending then returns null.
    if (chunksReserved_ == 0) return true;
    pending_ =
        memory::ReservedMemory::reserve(chunksReserved_ * chunkBytes_, expected / perChunk_ * chunkBytes_, error);
    if (!pending_) chunksReserved_ = 0;
    return pending_.has_value();
}

std::uint32_t TotalsGroups::nextChunk(const std::uint8_t* chunk) {
    std::uint32_t next;
    std::memcpy(&next, chunk, 4);
    return next;
}

bool TotalsGroups::addChunk(Group& g) {
    if (chunks_ == chunksReserved_) return false;
    const std::uint32_t c = chunks_++;
    // The new chunk is marked as the chain's end before anything links to it.
    std::memcpy(chunkAt(c), &kNone, 4);
    if (g.lastChunk == kNone)
        g.firstChunk = c;
    else
        std::memcpy(chunkAt(g.lastChunk), &c, 4);
    g.lastChunk = c;
    g.lastChunkUsed = 0;
    return true;
}

// Counts chunks handed out, not those merely reserved.
std::size_t TotalsGroups::bytes() const {
    return groups_.capacity() * sizeof(Group) + slots_.capacity() * sizeof(Slot) + keys_.capacity() +
           values_.capacity() + sorts_.capacity() + sortOffsets_.capacity() * sizeof(std::uint32_t) +
           static_cast<std::size_t>(chunks_) * chunkBytes_;
}

}  // namespace kz::doc
