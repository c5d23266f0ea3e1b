// Chart keys: their order, their identity as bits and the table of the
// distinct keys of a series.
#include "chart/chart_keys.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace kz::chart {

namespace {

// Orders chart keys, reduces them to comparable bits and stores distinct ones in a hash table. Two
// notions of sameness live here: compareKeys and keyBits look only at the parts that matter to a
// key type, while KeyTable compares text, day and number bits exactly. So 0 and -0 share one
// KeyBits but take two table entries.
int sign(int d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// Equal to the last bit; a number that is not a number equals nothing, so
// that each such key keeps a place of its own.
bool sameKey(const ChartKey& a, const ChartKey& b) {
    return a.day == b.day && numberBits(a.number) == numberBits(b.number) && !std::isnan(a.number) && a.text == b.text;
}

// Without text this is just mixBits of number and day, the hash findNumber() uses, so both lookups
// meet at the same slots.
std::size_t exactHash(const ChartKey& k) {
    std::size_t h = mixBits(numberBits(k.number), k.day);
    if (!k.text.empty()) h ^= std::hash<std::string_view>{}(k.text) * 0x9E3779B97F4A7C15ull;
    return h;
}

}  // namespace

// Parts the key type does not use are ignored. Date-times compare by day first and by number only
// within one day.
int compareKeys(const ChartRunValues& run, int keyType, const ChartKey& a, const ChartKey& b) {
    switch (keyType) {
    case kKeyText: return sign(run.compareText(a.text, b.text));
    case kKeyNumber:
    case kKeyTime: return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    case kKeyDateTime:
        if (a.day != b.day) return a.day < b.day ? -1 : 1;
        return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    default: return a.day < b.day ? -1 : (a.day > b.day ? 1 : 0);
    }
}

bool KeyOrder::operator()(const ChartKey& a, const ChartKey& b) const {
    return compareKeys(run ? *run : noChartRunValues(), keyType, a, b) < 0;
}

std::size_t KeyBitsHash::operator()(const KeyBits& k) const { return mixBits(k.number, k.day); }

// Unused parts stay zero, so leftovers in them cannot make equal keys differ.
std::optional<KeyBits> keyBits(int keyType, const ChartKey& k) {
    double n = 0;
    std::int64_t day = 0;
    switch (keyType) {
    case kKeyText: return std::nullopt;
    case kKeyNumber:
    case kKeyTime: n = k.number; break;
    case kKeyDateTime:
        n = k.number;
        day = k.day;
        break;
    default: day = k.day; break;
    }
    if (std::isnan(n)) return std::nullopt;
    if (n == 0) n = 0;  // -0 and 0 are one key
    KeyBits bits;
    std::memcpy(&bits.number, &n, sizeof bits.number);
    bits.day = day;
    return bits;
}

std::uint32_t KeyTable::find(const ChartKey& key) {
    // Growing before the search keeps at least half the slots free, so the probe loop is sure to
    // end at a free one. It also creates the first 64 slots; the next growth, to 128, comes at 32
    // keys.
    if (keys_.size() * 2 >= slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = exactHash(key) & mask;; i = (i + 1) & mask) {
        const std::uint32_t at = slots_[i];
        if (at == 0) {
            keys_.push_back(key);
            slots_[i] = static_cast<std::uint32_t>(keys_.size());
            return static_cast<std::uint32_t>(keys_.size() - 1);
        }
        if (sameKey(keys_[at - 1], key)) return at - 1;
    }
}

// The slot must be free and found after any growth, as findNumber() does.
std::uint32_t KeyTable::addNumber(std::size_t slot, double number, std::int32_t day) {
    ChartKey key;
    key.number = number;
    key.day = day;
    keys_.push_back(std::move(key));
    slots_[slot] = static_cast<std::uint32_t>(keys_.size());
    return static_cast<std::uint32_t>(keys_.size() - 1);
}

// Doubling from 64 keeps the size a power of two, which the mask needs. Keys stay where they are
// in keys_, so entry numbers already handed out remain valid; only the slots are rebuilt, and as
// the keys are distinct no comparison is needed.
void KeyTable::grow() {
    slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        std::size_t i = exactHash(keys_[k]) & mask;
        while (slots_[i] != 0) i = (i + 1) & mask;
        slots_[i] = static_cast<std::uint32_t>(k + 1);
    }
}

}  // namespace kz::chart
