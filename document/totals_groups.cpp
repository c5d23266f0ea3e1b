#include "document/totals_groups.h"

#include <algorithm>
#include <cstring>

namespace kz::doc {

namespace {

// Eight key bytes at a time: keys are a few short texts and numbers, looked
// up once a record.
std::uint32_t hashOf(std::uint8_t depth, std::span<const std::uint8_t> key) {
    constexpr std::uint64_t kMultiplier = 0xff51afd7ed558ccdull;
    std::uint64_t h = (0x9E3779B97F4A7C15ull * (depth + 1u)) ^ key.size();
    std::size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, key.data() + i, 8);
        h = (h ^ w) * kMultiplier;
        h ^= h >> 32;
    }
    if (i < key.size()) {
        // The last eight bytes (overlapping those already taken) or, in a
        // shorter key, its bytes one by one.
        std::uint64_t w = 0;
        if (key.size() >= 8)
            std::memcpy(&w, key.data() + key.size() - 8, 8);
        else
            for (std::size_t j = key.size(); j-- > 0;) w = (w << 8) | key[j];
        h = (h ^ w) * kMultiplier;
    }
    h ^= h >> 29;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h);
}

// Whether two keys of n bytes are equal, compared a word at a time (a
// group's key is a few dozen bytes, compared once a record).
bool sameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    std::uint64_t differ = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        differ |= x ^ y;
    }
    for (; i < n; ++i) differ |= static_cast<std::uint64_t>(a[i] ^ b[i]);
    return differ == 0;
}

}  // namespace

std::uint32_t TotalsGroups::find(std::uint8_t depth, std::span<const std::uint8_t> key, std::uint32_t parent,
                                 std::span<const std::uint8_t> start, bool& created) {
    created = false;
    if (slots_.empty()) slots_.resize(1024);
    const std::uint32_t hash = hashOf(depth, key);
    std::array<std::uint8_t, kInlineKey> head{};
    const std::size_t inlined = std::min(key.size(), kInlineKey);
    std::memcpy(head.data(), key.data(), inlined);
    std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.group == kNone) break;
        if (s.hash != hash || !sameBytes(s.key.data(), head.data(), kInlineKey)) continue;
        const Group& g = groups_[s.group];
        if (g.depth == depth && g.keyLength == key.size() &&
            (key.size() <= kInlineKey || sameBytes(key.data() + kInlineKey, keys_.data() + g.keyOffset + kInlineKey,
                                                   key.size() - kInlineKey)))
            return s.group;
    }
    if ((groups_.size() + 1) * 2 > slots_.size()) {
        grow();
        mask = slots_.size() - 1;
        for (i = hash & mask; slots_[i].group != kNone;) i = (i + 1) & mask;
    }
    Group g;
    g.parent = parent;
    g.depth = depth;
    g.keyOffset = static_cast<std::uint32_t>(keys_.size());
    g.keyLength = static_cast<std::uint32_t>(key.size());
    keys_.insert(keys_.end(), key.begin(), key.end());
    g.values = static_cast<std::uint32_t>(values_.size());
    values_.insert(values_.end(), start.begin(), start.end());
    const auto index = static_cast<std::uint32_t>(groups_.size());
    slots_[i] = {hash, index, head};
    groups_.push_back(g);
    created = true;
    return index;
}

void TotalsGroups::grow() {
    std::vector<Slot> old(slots_.size() * 2);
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
    Group& g = groups_[group];
    g.sortOffset = static_cast<std::uint32_t>(sorts_.size());
    g.sortLength = static_cast<std::uint32_t>(record.size());
    sorts_.insert(sorts_.end(), record.begin(), record.end());
}

bool TotalsGroups::setPending(std::size_t size, std::size_t room, std::string* error) {
    pendingSize_ = std::max<std::size_t>(size, 1);
    perChunk_ = static_cast<std::uint32_t>(std::max<std::size_t>(1, (kChunkBytes - kChunkHeader) / pendingSize_));
    chunkBytes_ = std::max(kChunkBytes, kChunkHeader + pendingSize_);
    pending_.reset();
    chunks_ = 0;
    chunksReserved_ = static_cast<std::uint32_t>(std::min<std::size_t>(room / chunkBytes_, kNone - 1));
    if (chunksReserved_ == 0) return true;
    pending_ = memory::ReservedMemory::reserve(chunksReserved_ * chunkBytes_, error);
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
    std::memcpy(chunkAt(c), &kNone, 4);
    if (g.lastChunk == kNone)
        g.firstChunk = c;
    else
        std::memcpy(chunkAt(g.lastChunk), &c, 4);
    g.lastChunk = c;
    g.lastChunkUsed = 0;
    return true;
}

std::size_t TotalsGroups::bytes() const {
    return groups_.capacity() * sizeof(Group) + slots_.capacity() * sizeof(Slot) + keys_.capacity() +
           values_.capacity() + sorts_.capacity() + static_cast<std::size_t>(chunks_) * chunkBytes_;
}

}  // namespace kz::doc
