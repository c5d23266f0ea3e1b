#pragma once
// Chart keys compared and kept: the order a drawn chart gives the keys of
// each type, a key's identity as bits, and the table that keeps each
// distinct key a series received once.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "chart/chart_values.h"

namespace kz::chart {

// Orders two keys of a type (below, equal or above 0).
int compareKeys(const ChartRunValues& run, int keyType, const ChartKey& a, const ChartKey& b);

// Orders sort keys of one key type as the drawn chart orders them.
struct KeyOrder {
    const ChartRunValues* run = nullptr;
    int keyType = 0;
    bool operator()(const ChartKey& a, const ChartKey& b) const;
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

// The identity of a key of this type where equal keys are equal bits:
// numbers, times, dates, date-times and logical values (text keys compare
// by the report's collation and are left to the sort). Nothing for a key
// that compares oddly (not a number).
std::optional<KeyBits> keyBits(int keyType, const ChartKey& k);

inline std::uint64_t numberBits(double d) {
    std::uint64_t u = 0;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// The bits of small whole numbers and days differ in a few high or low
// bits: mixed through (a 64-bit finalizer) so that every bit moves the bucket.
inline std::size_t mixBits(std::uint64_t number, std::int64_t day) {
    std::uint64_t h = number ^ (static_cast<std::uint64_t>(day) * 0x9E3779B97F4A7C15ull);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
}

// The distinct keys a series received, each kept once however many
// records bring it: an entry number per key, found by hashing its exact
// value (the bytes of its text, the bits of its number and day), so that
// an entry is the very key that came.
class KeyTable {
public:
    // The entry of a key, added when new.
    std::uint32_t find(const ChartKey& key);
    // The same for the key without text of this number and day, made only
    // when new. Inline: every record of a sub-category by number comes here.
    std::uint32_t findNumber(double number, std::int32_t day) {
        if (keys_.size() * 2 >= slots_.size()) grow();
        const std::size_t mask = slots_.size() - 1;
        // As find() with a key of no text: hashed and compared the same way.
        for (std::size_t i = mixBits(numberBits(number), day) & mask;; i = (i + 1) & mask) {
            const std::uint32_t at = slots_[i];
            if (at == 0) return addNumber(i, number, day);
            if (holdsNumber(at - 1, number, day)) return at - 1;
        }
    }
    // Whether entry is the key without text of this number and day.
    bool holdsNumber(std::uint32_t entry, double number, std::int32_t day) const {
        if (entry >= keys_.size()) return false;
        const ChartKey& k = keys_[entry];
        return k.day == day && numberBits(k.number) == numberBits(number) && k.text.empty() && !std::isnan(number);
    }
    const ChartKey& operator[](std::uint32_t entry) const { return keys_[entry]; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(keys_.size()); }

private:
    void grow();
    // A new key without text in a free slot.
    std::uint32_t addNumber(std::size_t slot, double number, std::int32_t day);

    std::vector<ChartKey> keys_;
    std::vector<std::uint32_t> slots_;  // open addressing: entry + 1, 0 free
};

}  // namespace kz::chart
