#include "document/totals_groups.h"

#include <algorithm>
#include <bit>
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

// Eight bytes at a time: a key is built once a record.
void copyKeyText(std::uint8_t* to, const std::uint8_t* from, std::size_t size) {
    if constexpr (std::endian::native != std::endian::little) {
        const std::size_t n = ::strnlen(reinterpret_cast<const char*>(from), size);
        std::memcpy(to, from, n);
        std::memset(to + n, 0, size - n);
        return;
    }
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    // Bytes up to the first zero byte (little-endian order) of a word are
    // kept; that byte is found exactly, and the rest of the text is zeros.
    std::uint64_t keep = ~0ull;
    auto put = [&](std::uint8_t* at, std::uint64_t word) {
        word &= keep;
        const std::uint64_t zeros = (word - kOnes) & ~word & kHighs;
        const std::uint64_t below = ((zeros & (~zeros + 1)) >> 7) - 1;
        word &= zeros ? below : ~0ull;
        keep = zeros ? 0 : keep;
        std::memcpy(at, &word, 8);
    };
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, from + at, 8);
        put(to + at, word);
    }
    if (at == size) return;
    // The last bytes, read without passing the buffer's end.
    const std::size_t n = size - at;
    std::uint64_t word = 0;
    if (size >= 8) {
        std::memcpy(&word, from + size - 8, 8);
        word >>= 8 * (8 - n);
    } else if (n >= 4) {
        // Two four-byte reads that overlap in the middle.
        std::uint32_t low, high;
        std::memcpy(&low, from, 4);
        std::memcpy(&high, from + n - 4, 4);
        word = low | (static_cast<std::uint64_t>(high) << (8 * (n - 4)));
    } else {
        word = from[0] | (static_cast<std::uint64_t>(from[n / 2]) << (8 * (n / 2))) |
               (static_cast<std::uint64_t>(from[n - 1]) << (8 * (n - 1)));
    }
    put(to + at, word);
}

std::uint32_t TotalsGroups::find(std::uint8_t depth, std::span<const std::uint8_t> key, std::uint32_t parent,
                                 std::span<const std::uint8_t> start, bool& created) {
    created = false;
    if (buckets_.empty()) buckets_.assign(1024, kNone);
    const std::uint32_t hash = hashOf(depth, key);
    for (std::uint32_t i = buckets_[hash & (buckets_.size() - 1)]; i != kNone; i = groups_[i].next) {
        const Group& g = groups_[i];
        if (g.hash == hash && g.depth == depth && g.keyLength == key.size() &&
            sameBytes(key.data(), keys_.data() + g.keyOffset, key.size()))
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
    groups_.push_back(g);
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

void TotalsGroups::setPendingSize(std::size_t size) {
    pendingSize_ = std::max<std::size_t>(size, 1);
    perChunk_ = static_cast<std::uint32_t>(std::max<std::size_t>(1, (kChunkBytes - kChunkHeader) / pendingSize_));
    chunkSize_ = kChunkHeader + perChunk_ * pendingSize_;
}

std::uint32_t TotalsGroups::nextChunk(const std::uint8_t* chunk) {
    std::uint32_t next;
    std::memcpy(&next, chunk, 4);
    return next;
}

std::uint32_t TotalsGroups::newChunk() {
    if (chunks_ % kChunksPerBlock == 0)
        blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kChunksPerBlock * chunkSize_));
    const std::uint32_t c = chunks_++;
    std::memcpy(chunkAt(c), &kNone, 4);
    return c;
}

void TotalsGroups::addChunk(Group& g) {
    const std::uint32_t c = newChunk();
    if (g.lastChunk == kNone)
        g.firstChunk = c;
    else
        std::memcpy(chunkAt(g.lastChunk), &c, 4);
    g.lastChunk = c;
    g.lastChunkUsed = 0;
}

std::size_t TotalsGroups::bytes() const {
    return groups_.capacity() * sizeof(Group) + buckets_.capacity() * sizeof(std::uint32_t) + keys_.capacity() +
           values_.capacity() + sorts_.capacity() + blocks_.size() * kChunksPerBlock * chunkSize_;
}

}  // namespace kz::doc
