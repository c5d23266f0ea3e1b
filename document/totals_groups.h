#pragma once
// The groups a one-scan totals pass finds: every group of every level
// looked up by its key bytes in a hash table, with the group one level out,
// a block of bytes for the values of its totals, and, for the innermost
// groups, the record count, the key as the record sort compares it and
// the values that the records still have to add into the outer groups'
// totals. Groups are numbered from 0 in the order they were found.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/memory/reserved_memory.h"

namespace kz::doc {

namespace detail {

// A word's bytes up to its first zero byte (little-endian order), that one
// found exactly, the rest zeros; keep becomes 0 once a text has ended, so
// that the words after it are zeros too.
inline std::uint64_t keyTextWord(std::uint64_t word, std::uint64_t& keep) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    word &= keep;
    const std::uint64_t zeros = (word - kOnes) & ~word & kHighs;
    const std::uint64_t below = ((zeros & (~zeros + 1)) >> 7) - 1;
    keep = zeros ? 0 : keep;
    return zeros ? word & below : word;
}

// The last n bytes (1 to 7) of a buffer of size bytes as the low bytes of a
// word, read without passing the buffer's end.
inline std::uint64_t lastKeyBytes(const std::uint8_t* from, std::size_t size, std::size_t n) {
    std::uint64_t word = 0;
    if (size >= 8) {
        std::memcpy(&word, from + size - 8, 8);
        return word >> (8 * (8 - n));
    }
    if (n >= 4) {
        // Two four-byte reads that overlap in the middle.
        std::uint32_t low, high;
        std::memcpy(&low, from, 4);
        std::memcpy(&high, from + n - 4, 4);
        return low | (static_cast<std::uint64_t>(high) << (8 * (n - 4)));
    }
    return from[0] | (static_cast<std::uint64_t>(from[n / 2]) << (8 * (n / 2))) |
           (static_cast<std::uint64_t>(from[n - 1]) << (8 * (n - 1)));
}

}  // namespace detail

// Copies a text from a buffer of size bytes up to its end and fills the
// rest of size with zeros (a group's key must not hold what an earlier,
// longer value left behind the end). Writes whole words: to has room for
// seven bytes more than size. Eight bytes at a time: a key is built once
// a record.
inline void copyKeyText(std::uint8_t* to, const std::uint8_t* from, std::size_t size) {
    if constexpr (std::endian::native != std::endian::little) {
        const std::size_t n = ::strnlen(reinterpret_cast<const char*>(from), size);
        std::memcpy(to, from, n);
        std::memset(to + n, 0, size - n);
        return;
    }
    std::uint64_t keep = ~0ull;
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, from + at, 8);
        word = detail::keyTextWord(word, keep);
        std::memcpy(to + at, &word, 8);
    }
    if (at == size) return;
    const std::uint64_t word = detail::keyTextWord(detail::lastKeyBytes(from, size, size - at), keep);
    std::memcpy(to + at, &word, 8);
}

// The same for a text of one to seven bytes, small enough to copy inline.
inline void copyShortKeyText(std::uint8_t* to, const std::uint8_t* from, std::size_t size) {
    if constexpr (std::endian::native != std::endian::little) return copyKeyText(to, from, size);
    std::uint64_t keep = ~0ull;
    const std::uint64_t word = detail::keyTextWord(detail::lastKeyBytes(from, size, size), keep);
    std::memcpy(to, &word, 8);
}

namespace detail {

// Eight key bytes at a time: keys are a few short texts and numbers, looked
// up once a record.
inline std::uint32_t hashOf(std::uint8_t depth, std::span<const std::uint8_t> key) {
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
// group's key is a few dozen bytes, compared once a record); the last
// word overlaps the one before.
inline bool sameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    std::uint64_t x, y;
    if (n < 8) {
        std::uint64_t differ = 0;
        for (std::size_t i = 0; i < n; ++i) differ |= static_cast<std::uint64_t>(a[i] ^ b[i]);
        return differ == 0;
    }
    std::uint64_t differ = 0;
    std::size_t i = 0;
    for (; i + 8 < n; i += 8) {
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        differ |= x ^ y;
    }
    std::memcpy(&x, a + n - 8, 8);
    std::memcpy(&y, b + n - 8, 8);
    return (differ | (x ^ y)) == 0;
}

}  // namespace detail

class TotalsGroups {
public:
    static constexpr std::uint32_t kNone = ~0u;

    // A key's first bytes kept with its group (zeros after its end), so that
    // a look-up compares within the group's line and reads the rest of a
    // longer key only.
    static constexpr std::size_t kInlineKey = 24;

    // One cache line: a record's look-up, count and pending records touch
    // only its group's line.
    struct alignas(64) Group {
        // What a record of the group touches first, together.
        std::uint8_t depth = 0;
        // Its pending records: a chain of chunks, the last one filled so far.
        std::uint16_t lastChunkUsed = 0;
        std::uint32_t keyLength = 0;
        std::uint32_t records = 0;
        std::uint32_t lastChunk = kNone;
        std::array<std::uint8_t, kInlineKey> head{};
        std::uint32_t values = 0;  // where its values start
        std::uint32_t firstChunk = kNone;
        std::uint32_t parent = kNone;  // the group one level out
        std::uint32_t keyOffset = 0;
    };

    // The group of the depth with the key, added with its parent and its
    // values set to start (then created is set) when there is none yet.
    std::uint32_t find(std::uint8_t depth, std::span<const std::uint8_t> key, std::uint32_t parent,
                       std::span<const std::uint8_t> start, bool& created) {
        const std::uint32_t hash = detail::hashOf(depth, key);
        if (!slots_.empty()) {
            // The places after the hash's own up to an empty one; a group's
            // key bytes past the key's length need no look, as its length
            // must be the key's.
            const std::size_t mask = slots_.size() - 1;
            const std::size_t inlined = key.size() < kInlineKey ? key.size() : kInlineKey;
            for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
                const Slot& s = slots_[i];
                if (s.group == kNone) break;
                if (s.hash != hash) continue;
                const Group& g = groups_[s.group];
                if (g.depth == depth && g.keyLength == key.size() &&
                    detail::sameBytes(g.head.data(), key.data(), inlined) &&
                    (key.size() <= kInlineKey ||
                     detail::sameBytes(key.data() + kInlineKey, keys_.data() + g.keyOffset + kInlineKey,
                                       key.size() - kInlineKey))) {
                    created = false;
                    return s.group;
                }
            }
        }
        created = true;
        return add(depth, key, hash, parent, start);
    }

    Group& at(std::uint32_t group) { return groups_[group]; }
    const Group& at(std::uint32_t group) const { return groups_[group]; }
    std::span<const std::uint8_t> key(std::uint32_t group) const;
    std::uint8_t* values(std::uint32_t group) { return values_.data() + groups_[group].values; }
    void setSortRecord(std::uint32_t group, std::span<const std::uint8_t> record);
    const std::uint8_t* sortRecord(std::uint32_t group) const { return sorts_.data() + sortOffsets_[group]; }

    // Pending records, all of one size (set before the first): what a
    // record of an innermost group adds to the outer groups' totals, kept
    // in the order added, in at most room bytes reserved at once, about
    // expected records of them (false when they cannot be reserved).
    bool setPending(std::size_t size, std::size_t room, std::size_t expected = 0, std::string* error = nullptr);
    // Room for one more record of the group (not cleared); null when the
    // reserved room is full.
    std::uint8_t* addPending(std::uint32_t group) {
        Group& g = groups_[group];
        if ((g.lastChunk == kNone || g.lastChunkUsed == perChunk_) && !addChunk(g)) return nullptr;
        return chunkAt(g.lastChunk) + kChunkHeader + static_cast<std::size_t>(g.lastChunkUsed++) * pendingSize_;
    }
    // How many chunks hold pending records (grows a chunk at a time).
    std::uint32_t chunks() const { return chunks_; }
    // Calls f with each of the group's pending records in turn while it
    // answers true; answers false when f stopped it.
    template <class F>
    bool forEachPending(std::uint32_t group, F f) const {
        const Group& g = groups_[group];
        for (std::uint32_t c = g.firstChunk; c != kNone;) {
            const std::uint8_t* chunk = chunkAt(c);
            const std::uint32_t used = c == g.lastChunk ? g.lastChunkUsed : perChunk_;
            for (std::uint32_t i = 0; i < used; ++i)
                if (!f(chunk + kChunkHeader + i * pendingSize_)) return false;
            c = nextChunk(chunk);
        }
        return true;
    }

    // The memory the groups hold.
    std::size_t bytes() const;

private:
    static constexpr std::size_t kChunkHeader = 4;  // the next chunk's number
    static constexpr std::size_t kChunkBytes = 1024;

    bool addChunk(Group& g);
    std::uint8_t* chunkAt(std::uint32_t c) const {
        return pending_->data() + static_cast<std::size_t>(c) * chunkBytes_;
    }
    static std::uint32_t nextChunk(const std::uint8_t* chunk);

    // A place of the table of keys: the group whose key hashed to it, and
    // the hash, so that most other keys are passed over without a look at
    // their groups.
    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t group = kNone;
    };

    std::uint32_t add(std::uint8_t depth, std::span<const std::uint8_t> key, std::uint32_t hash, std::uint32_t parent,
                      std::span<const std::uint8_t> start);
    void grow();

    std::vector<Group> groups_;
    std::vector<Slot> slots_;  // open addressing, at most three quarters full
    std::vector<std::uint8_t> keys_, values_, sorts_;
    std::vector<std::uint32_t> sortOffsets_;  // by group: where its sort record starts
    // Chunks of pending records, taken in turn from memory reserved once,
    // so that the records already kept never move.
    std::optional<memory::ReservedMemory> pending_;
    std::uint32_t chunks_ = 0, chunksReserved_ = 0;
    std::size_t pendingSize_ = 1, chunkBytes_ = kChunkBytes;
    std::uint32_t perChunk_ = 1;
};

}  // namespace kz::doc
