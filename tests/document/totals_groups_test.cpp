#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/totals_groups.h"

// A group's key text: every size around the word boundaries, the text's end
// at every place (or none), behind it bytes an earlier longer value left.
TEST(TotalsGroupKeys, TextsEndInZerosWhateverLayBehind) {
    for (std::size_t size = 1; size <= 20; ++size)
        for (std::size_t end = 0; end <= size; ++end) {
            std::vector<std::uint8_t> from(size, 'x');
            for (std::size_t i = 0; i < end; ++i) from[i] = static_cast<std::uint8_t>('A' + i);
            if (end < size) from[end] = 0;
            std::vector<std::uint8_t> want(size, 0);
            std::memcpy(want.data(), from.data(), end);
            for (const bool shortCopy : {false, true}) {
                if (shortCopy && size >= 8) continue;
                std::vector<std::uint8_t> to(size + 7, 0xEE);
                (shortCopy ? kz::doc::copyShortKeyText : kz::doc::copyKeyText)(to.data(), from.data(), size);
                EXPECT_EQ(std::vector<std::uint8_t>(to.begin(), to.begin() + static_cast<long>(size)), want)
                    << "size " << size << ", end " << end << (shortCopy ? ", short copy" : "");
            }
        }
}

// Keys that agree in their first bytes (shorter keys padded with zeros
// there look alike), keys that differ only past those bytes, the same key at
// two depths, and enough keys to make the table grow: each finds its own
// group, found again after every other was added.
TEST(TotalsGroupTable, EveryKeyFindsItsOwnGroup) {
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> keys = {
        {0, {}}, {1, {}}, {1, {'A'}}, {1, {'A', 0}}, {2, {'A'}}, {1, {'A', 0, 0, 0, 0, 0, 0, 0}},
    };
    for (std::uint8_t last = 0; last < 3; ++last) {
        std::vector<std::uint8_t> longer(40, 'k');
        longer[30] = last;
        keys.emplace_back(1, longer);
        longer.resize(25);
        longer[24] = last;
        keys.emplace_back(1, longer);
    }
    for (int n = 0; n < 3000; ++n) {
        const std::string text = "city" + std::to_string(n);
        keys.emplace_back(2, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    kz::doc::TotalsGroups groups;
    const std::vector<std::uint8_t> start{1, 2, 3};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        bool created = false;
        EXPECT_EQ(groups.find(keys[i].first, keys[i].second, 7, start, created), i) << "key " << i;
        EXPECT_TRUE(created) << "key " << i;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        bool created = true;
        ASSERT_EQ(groups.find(keys[i].first, keys[i].second, 9, start, created), i) << "key " << i;
        EXPECT_FALSE(created);
        const auto key = groups.key(static_cast<std::uint32_t>(i));
        EXPECT_EQ(std::vector<std::uint8_t>(key.begin(), key.end()), keys[i].second);
        EXPECT_EQ(groups.at(static_cast<std::uint32_t>(i)).parent, 7u);
    }
}

// Pending records of two groups, interleaved, come back per group in the
// order added, across chunks; once the reserved room is full no more are
// given (the pass then reads in group order), and none that were given is
// lost.
TEST(TotalsGroupTable, PendingRecordsKeepTheirOrderUpToTheRoomReserved) {
    kz::doc::TotalsGroups groups;
    bool created = false;
    const std::vector<std::uint8_t> key{'a'}, other{'b'};
    const std::uint32_t a = groups.find(1, key, kz::doc::TotalsGroups::kNone, {}, created);
    const std::uint32_t b = groups.find(1, other, kz::doc::TotalsGroups::kNone, {}, created);
    ASSERT_TRUE(groups.setPending(9, 3 * 1024));
    std::vector<std::uint32_t> added[2];
    for (std::uint32_t n = 0;; ++n) {
        const std::uint32_t group = n % 3 == 0 ? b : a;
        std::uint8_t* at = groups.addPending(group);
        if (!at) break;
        std::memcpy(at, &n, 4);
        std::memset(at + 4, 0x5A, 5);
        added[group == b].push_back(n);
    }
    EXPECT_EQ(groups.chunks(), 3u);
    // Chunks of 113 records of 9 bytes: all three were filled in part.
    EXPECT_GT(added[0].size() + added[1].size(), 2u * 113);
    EXPECT_LE(added[0].size() + added[1].size(), 3u * 113);
    for (const std::uint32_t group : {a, b}) {
        std::vector<std::uint32_t> back;
        groups.forEachPending(group, [&](const std::uint8_t* p) {
            std::uint32_t n;
            std::memcpy(&n, p, 4);
            back.push_back(n);
            return p[8] == 0x5A;
        });
        EXPECT_EQ(back, added[group == b]);
    }
}
