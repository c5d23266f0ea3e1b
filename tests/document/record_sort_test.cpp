// The external sort: key order, blank dates, stable order across runs,
// the merge passes, and its failures (a missing run, a pool too small, a
// cancelled read), over a synthetic input of one position per record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "document/record_sort.h"
#include "model/field_entry.h"
#include "services/calendar.h"

namespace kz::doc {
namespace {

struct Item {
    std::string text;  // the text key
    std::int32_t day = 0;
    std::uint32_t id = 0;  // the record number the result holds
    std::uint8_t textDescriptor = kSortKeyCurrent;
};

// Items with a text key and a date key (blank: kBlankDate).
class FakeInput : public SortInput {
public:
    std::vector<Item> items;
    std::size_t next = 0;
    EngineError endWith = EngineError::NoMoreRecords;
    std::vector<std::string> messages;
    std::vector<int> mergeCounts;

    EngineError read(SortState&) override { return next < items.size() ? (++next, EngineError::Ok) : endWith; }
    std::size_t buildRecord(SortState& s, std::uint8_t* buffer, std::size_t capacity) override {
        const Item& it = items[next - 1];
        std::size_t at = static_cast<std::size_t>(s.headerSize);
        const std::size_t need = at + 2 + it.text.size() + 1 + 4;
        if (need > capacity) return 0;
        putSortRecordWord(buffer + 8, it.id);
        buffer[at++] = it.textDescriptor;
        std::memcpy(buffer + at, it.text.c_str(), it.text.size() + 1);
        at += it.text.size() + 1;
        buffer[at++] = kSortKeyCurrent | (it.day == kBlankDate ? kSortKeyBlank : 0);
        std::memcpy(buffer + at, &it.day, 4);
        return at + 4;
    }
    bool writeResult(SortState&, SortOutputFile& out, const std::uint8_t* record) override {
        return out.write(record + 8, 4);
    }
    void showMessage(std::string_view text) override { messages.emplace_back(text); }
    void mergeStatus(int remaining) override {
        if (remaining >= 0) mergeCounts.push_back(remaining);
    }
};

FieldEntry textField() { return FieldEntry{}; }
FieldEntry dateField() {
    FieldEntry f;
    f.fieldFlags = kFfDate;
    return f;
}

std::vector<std::uint32_t> readResult(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint32_t> ids;
    std::uint8_t w[4];
    while (in.read(reinterpret_cast<char*>(w), 4)) ids.push_back(sortRecordWord(w));
    return ids;
}

struct Sorted {
    int result = 1;
    std::vector<std::uint32_t> ids;
    SortState state;
};

// Sorts by the text key then the date key with the given directions.
Sorted sortItems(FakeInput& in, std::vector<std::uint8_t> ascending, std::size_t pool,
                 SortPhases& phases = externalSortPhases()) {
    FieldEntry t = textField(), d = dateField();
    Sorted out;
    out.state.caseCombined = false;
    out.result = SortRecords(out.state, {&t, &d}, ascending, "SOR", in, 1, SortKind::Records, pool, phases);
    if (out.result == 0) {
        out.ids = readResult(out.state.resultName);
        std::filesystem::remove(out.state.resultName);
    }
    return out;
}

// What a stable sort of the items gives (blank dates lowest).
std::vector<std::uint32_t> expected(std::vector<Item> items, bool textAscending, bool dateAscending) {
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        if (a.text != b.text) return textAscending ? a.text < b.text : a.text > b.text;
        const std::int64_t da = a.day == kBlankDate ? INT64_MIN : a.day;
        const std::int64_t db = b.day == kBlankDate ? INT64_MIN : b.day;
        if (da != db) return dateAscending ? da < db : da > db;
        return false;
    });
    std::vector<std::uint32_t> ids;
    for (const Item& it : items) ids.push_back(it.id);
    return ids;
}

std::vector<Item> makeItems(int count, int distinctTexts, int distinctDays) {
    std::vector<Item> items;
    std::uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        Item it;
        it.text = "K" + std::to_string((seed >> 8) % static_cast<unsigned>(distinctTexts));
        const int d = static_cast<int>((seed >> 20) % static_cast<unsigned>(distinctDays + 1));
        it.day = d == 0 ? kBlankDate : 700000 + d;
        it.id = static_cast<std::uint32_t>(i + 1);
        items.push_back(it);
    }
    return items;
}

bool leftover(const SortState& s) {
    for (const auto& n : s.runNames)
        if (!n.empty() && std::filesystem::exists(n)) return true;
    return !s.resultName.empty() && std::filesystem::exists(s.resultName);
}

TEST(RecordSort, KeyTypesFromFieldTypes) {
    struct Case {
        std::uint32_t flags;
        int type;
    };
    for (const Case c :
         {Case{kz::kFfNumeric, 1}, Case{kz::kFfDate, 2}, Case{kz::kFfLogical, 3}, Case{kz::kFfDateTime, 4},
          Case{kz::kFfTime, 5}, Case{kz::kFfMemo, 0}, Case{0, 0}, Case{kz::kFfNumeric | kz::kFfDate, 1}})
        EXPECT_EQ(sortKeyType(c.flags), c.type) << c.flags;
}

// In the pool alone and through runs and merges, in both directions: equal
// keys keep their reading order; blank dates come first ascending and last
// descending.
TEST(RecordSort, StableOrderAndBlankDatesInPoolAndAcrossRuns) {
    struct Case {
        std::size_t pool;
        bool textAsc, dateAsc;
        bool runs;
    };
    for (const Case c :
         {Case{1u << 20, true, true, false}, Case{1u << 20, false, false, false}, Case{10000, true, true, true},
          Case{10000, true, false, true}, Case{10000, false, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.pool << " " << c.textAsc << c.dateAsc);
        FakeInput in;
        in.items = makeItems(3000, 7, 5);
        Sorted s = sortItems(in, {c.textAsc, c.dateAsc}, c.pool);
        ASSERT_EQ(s.result, 0);
        EXPECT_EQ(s.ids, expected(in.items, c.textAsc, c.dateAsc));
        EXPECT_EQ(s.state.lastRun >= 0, c.runs);
        EXPECT_FALSE(leftover(s.state));
    }
}

// 41 runs merged twenty at a time: 0-19 into run 41, 20-39 into run 42,
// then 40-42 into the result.
TEST(RecordSort, FortyOneRunsMergeInThreePasses) {
    FakeInput in;
    // A 10000-byte pool keeps 250 records a run.
    in.items = makeItems(40 * 250 + 100, 50, 3);
    Sorted s = sortItems(in, {1, 1}, 10000);
    ASSERT_EQ(s.result, 0);
    EXPECT_EQ(s.state.mergeWidth, 20);
    EXPECT_EQ(in.mergeCounts, (std::vector<int>{41, 22, 3}));
    EXPECT_EQ(s.state.runNames.size(), 43u);
    EXPECT_EQ(s.ids, expected(in.items, true, true));
    EXPECT_FALSE(leftover(s.state));
}

// A pool that holds more than twenty runs' read buffers merges all its
// runs in one pass; equal keys, whose prefixes say nothing, keep their
// reading order across the runs in both directions.
TEST(RecordSort, WideMergeKeepsTiesInReadingOrder) {
    FakeInput in;
    // Long keys sharing their first 2000 bytes: a 2 MB pool keeps about
    // 900 records a run and holds thirty runs' buffers.
    in.items = makeItems(24000, 6, 2);
    for (Item& it : in.items) it.text = std::string(2000, 'k') + it.text;
    for (std::uint8_t textAscending : {1, 0}) {
        in.next = 0;
        in.mergeCounts.clear();
        Sorted s = sortItems(in, {textAscending, 1}, 2000000);
        ASSERT_EQ(s.result, 0);
        EXPECT_GT(s.state.lastRun, 20);
        EXPECT_GT(s.state.mergeWidth, s.state.lastRun);
        EXPECT_EQ(in.mergeCounts, (std::vector<int>{s.state.lastRun + 1}));
        EXPECT_EQ(s.ids, expected(in.items, textAscending != 0, true));
        EXPECT_FALSE(leftover(s.state));
    }
}

// A run deleted between the phases: 1389 with its name, and nothing left.
TEST(RecordSort, MissingRunFailsWithItsName) {
    struct DeleteFirstRun : SortPhases {
        std::string deleted;
        int mergeRuns(SortState& s, int lastRun) override {
            deleted = s.runNames[0];
            std::filesystem::remove(deleted);
            return SortPhases::mergeRuns(s, lastRun);
        }
    } phases;
    FakeInput in;
    in.items = makeItems(1000, 5, 3);
    Sorted s = sortItems(in, {1, 1}, 10000, phases);
    EXPECT_EQ(s.result, 1);
    ASSERT_EQ(in.messages.size(), 1u);
    EXPECT_EQ(in.messages[0], "Cannot find file '" + phases.deleted + "'");
    EXPECT_FALSE(leftover(s.state));
}

TEST(RecordSort, FailuresLeaveNoFiles) {
    // A record larger than the pool: 1398 at once, never a loop.
    {
        FakeInput in;
        in.items = {Item{"A", 1, 1}, Item{std::string(9500, 'x'), 2, 2}};
        Sorted s = sortItems(in, {1, 1}, 10000);
        EXPECT_EQ(s.result, 1);
        EXPECT_EQ(in.messages, (std::vector<std::string>{"Cannot create sort temporary file"}));
        EXPECT_FALSE(leftover(s.state));
    }
    // The read stopped after runs were written: silent, runs deleted.
    {
        FakeInput in;
        in.items = makeItems(1000, 5, 3);
        in.endWith = EngineError::Stopped;
        Sorted s = sortItems(in, {1, 1}, 10000);
        EXPECT_EQ(s.result, 1);
        EXPECT_TRUE(s.state.cancelled);
        EXPECT_GE(s.state.lastRun, 0);
        EXPECT_TRUE(in.messages.empty());
        EXPECT_FALSE(leftover(s.state));
    }
    // No record at all: an empty result, no run.
    {
        FakeInput in;
        Sorted s = sortItems(in, {1, 1}, 10000);
        EXPECT_EQ(s.result, 0);
        EXPECT_TRUE(s.ids.empty());
        EXPECT_EQ(s.state.lastRun, -1);
    }
}

TEST(RecordSort, KeyComparison) {
    // One numeric key, then the time of a date-time key: blank numbers
    // count as 0; a value state ranks before the value (bit 2 first, plain,
    // bit 1, bit 4); a value not current comes after one that is.
    SortState s;
    s.keyTypes = {kSortKeyNumber};
    s.ascending = {1};
    s.headerSize = 8;
    auto rec = [](std::uint32_t seq, std::uint8_t d, double v) {
        std::vector<std::uint8_t> r(17);
        putSortRecordWord(r.data() + 4, seq);
        r[8] = d;
        std::memcpy(r.data() + 9, &v, 8);
        return r;
    };
    const std::uint8_t cur = kSortKeyCurrent;
    struct Case {
        std::vector<std::uint8_t> a, b;
        bool less;
    };
    const Case cases[] = {
        {rec(2, cur, -1), rec(1, cur, 0), true},
        {rec(1, cur | kSortKeyBlank, kBlankNumber), rec(2, cur, 0), true},  // equal: reading order
        {rec(2, cur | kSortKeyBlank, kBlankNumber), rec(1, cur, 0), false},
        {rec(2, cur | 2, 9), rec(1, cur, 0), true},
        {rec(1, cur | 1, 0), rec(2, cur, 9), false},
        {rec(1, cur | 4, 0), rec(2, cur | 1, 9), false},
        {rec(2, cur, 9), rec(1, 0, 0), true},
        {rec(1, 0, 9), rec(2, 0, 0), true},  // neither current: the key is equal
    };
    for (const Case& c : cases) EXPECT_EQ(SortRecordLess(s, c.a.data(), c.b.data()), c.less);
    s.ascending = {0};
    EXPECT_FALSE(SortRecordLess(s, cases[0].a.data(), cases[0].b.data()));
    EXPECT_TRUE(SortRecordLess(s, cases[6].a.data(), cases[6].b.data()));  // current first either way
}

TEST(RecordSort, CaseOfCharacterKeys) {
    FakeInput in;
    in.items = {Item{"b", 1, 1}, Item{"B", 1, 2}, Item{"a", 1, 3}, Item{"A", 1, 4}};
    FieldEntry t = textField(), d = dateField();
    for (bool combined : {false, true}) {
        SortState s;
        s.caseCombined = combined;
        in.next = 0;
        ASSERT_EQ(SortRecords(s, {&t, &d}, {1, 1}, "SOR", in, 1, SortKind::Records, 1u << 20), 0);
        EXPECT_EQ(readResult(s.resultName),
                  combined ? (std::vector<std::uint32_t>{3, 4, 1, 2}) : (std::vector<std::uint32_t>{4, 2, 3, 1}));
        std::filesystem::remove(s.resultName);
    }
}

// Texts sharing their first 8, 16 or 24 bytes (the key prefix the pool
// sorts by, and its words) or ending on either side of them, differing in
// case or in bytes above 127, values not current or with a state: the sort
// orders them as the full compare does, in one pool and across runs, both
// directions, case kept or combined.
TEST(RecordSort, KeyPrefixesOrderAsTheFullCompare) {
    FakeInput in;
    std::uint32_t seed = 777;
    const char* const stems[] = {"",
                                 "PREFIXab",
                                 "prefixAB",
                                 "PREFIX",
                                 "Ada Lovelace 1a",
                                 "ada lovelace 1A2B",
                                 "Edsger Dijkstra 8d2b",
                                 "EDSGER DIJKSTRA 8D2B3C4"};
    const std::uint8_t descriptors[] = {kSortKeyCurrent,     kSortKeyCurrent,     kSortKeyCurrent,
                                        kSortKeyCurrent | 1, kSortKeyCurrent | 2, 0};
    for (std::uint32_t i = 0; i < 1200; ++i) {
        seed = seed * 1103515245u + 12345u;
        Item it;
        it.text = stems[(seed >> 8) % 8];
        for (std::uint32_t k = 0, n = (seed >> 12) % 5; k < n; ++k)
            it.text += "aAbB\xC4\xE4"[(seed >> (15 + 2 * k)) % 6];
        it.textDescriptor = descriptors[(seed >> 26) % 6];
        it.day = 700000 + static_cast<std::int32_t>((seed >> 4) % 3);
        it.id = i + 1;
        in.items.push_back(it);
    }
    FieldEntry t = textField(), d = dateField();
    for (bool combined : {false, true})
        for (std::uint8_t textAscending : {1, 0})
            for (std::size_t pool : {std::size_t{1} << 20, std::size_t{12000}}) {
                SortState s;
                s.caseCombined = combined;
                in.next = 0;
                ASSERT_EQ(SortRecords(s, {&t, &d}, {textAscending, 1}, "SOR", in, 1, SortKind::Records, pool), 0);
                // The oracle: every record built again, ordered by the full compare.
                std::vector<std::vector<std::uint8_t>> records;
                in.next = 0;
                for (std::uint32_t seq = 0; in.read(s) == EngineError::Ok; ++seq) {
                    std::vector<std::uint8_t> r(256);
                    r.resize(in.buildRecord(s, r.data(), r.size()));
                    putSortRecordWord(r.data() + 4, seq);
                    records.push_back(std::move(r));
                }
                std::stable_sort(records.begin(), records.end(),
                                 [&](const auto& a, const auto& b) { return SortRecordLess(s, a.data(), b.data()); });
                std::vector<std::uint32_t> want;
                for (const auto& r : records) want.push_back(sortRecordWord(r.data() + 8));
                EXPECT_EQ(readResult(s.resultName), want) << combined << int{textAscending} << " pool " << pool;
                EXPECT_GT(s.lastRun, pool < 100000 ? 0 : -2);
                std::filesystem::remove(s.resultName);
            }
}

TEST(RecordSort, RefusedOpenRunsNothing) {
    struct Refusing : FakeInput {
        int opens = 0, closes = 0;
        int open(SortState&) override { return ++opens; }
        void close(SortState&) override { ++closes; }
    } in;
    Sorted s = sortItems(in, {1, 1}, 10000);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(in.opens, 1);
    EXPECT_EQ(in.closes, 0);
    EXPECT_TRUE(s.state.resultName.empty());
}

}  // namespace
}  // namespace kz::doc
