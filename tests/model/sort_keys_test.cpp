// The run's sort keys from the sort and group order, and the field queries
// of the group and sort dialogs.
#include <gtest/gtest.h>

#include "tests/model/model_test_support.h"

namespace kz {
namespace {

using test::table;
using test::TableModel;

// Checks how the sort and group order become the list of entries a sort runs on, and how fields
// are looked up in those orders. A test fills host.order through Keys, lets the model build the
// keys, then reads back the list, the result and engine.lastError. A result of -1 means the keys
// are ready, 0 that nothing needs sorting, and 1 a refusal with the reason in lastError. Totals
// have to be added before an order names them, because names are turned into field indexes at
// once.
struct Keys : TableModel {
    // One slot more than kMaxSortFields, so that even a full list ends in a null; keyNames() stops
    // there.
    std::array<FieldEntry*, kMaxSortFields + 1> keys{};
    std::array<std::uint16_t, kMaxSortFields> directions{};
    Keys() { open("M.DBF", table({{"CITY", 'C', 10}, {"STATE", 'C', 2}, {"ZIP", 'C', 5}, {"AMOUNT", 'N', 8}})); }
    // Fills the slots from 0 and leaves the later ones as they were, so a second, shorter list
    // would not shorten the order.
    void sorts(std::initializer_list<std::pair<const char*, std::uint16_t>> list) {
        std::size_t i = 0;
        for (const auto& [name, direction] : list) {
            host.order.sortFields[i] = index(name);
            host.order.sortDirections[i++] = direction;
        }
    }
    void groups(std::initializer_list<const char*> list) {
        std::size_t i = 0;
        for (const char* name : list) host.order.groups[i++].field = index(name);
    }
    int build() { return model.BuildSortKeys(keys, directions); }
    std::vector<std::string> keyNames() const {
        std::vector<std::string> out;
        for (const FieldEntry* e : keys) {
            if (!e) break;
            out.push_back(e->name);
        }
        return out;
    }
};

TEST(SortKeys, PlainSortFieldsAreTheKeys) {
    Keys k;
    k.sorts({{"CITY", 0}, {"STATE", 1}});
    EXPECT_EQ(k.build(), -1);
    EXPECT_EQ(k.keyNames(), (std::vector<std::string>{"CITY", "STATE"}));
    EXPECT_EQ(k.directions[0], 0);
    EXPECT_FALSE(k.model.sortByTotals);
    // Nothing in this test sets kFfUsed itself, so the flag shows that the build marks its keys as
    // used.
    EXPECT_TRUE(k.entry("CITY")->fieldFlags & kFfUsed);
}

// Before a sort: the plain record sort's switch and the first status, or
// neither when the keys are not ready.
TEST(SortKeys, PrepareSortKeysSetsThePlainSortAndSaysSo) {
    Keys k;
    k.sorts({{"CITY", 1}});
    std::vector<std::string> titles;
    auto title = [&](std::string_view t) { titles.emplace_back(t); };
    // Starts from the opposite value, so that true afterwards can only come from the call.
    k.model.delivery.plainSort = false;
    EXPECT_EQ(k.model.PrepareSortKeys(k.keys, k.directions, true, title), -1);
    EXPECT_TRUE(k.model.delivery.plainSort);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_FALSE(titles[0].empty());

    // A running total as the sort field: refused, no status, switch cleared.
    Keys r;
    FieldEntry* total = r.model.AddFieldEntry();
    total->name = "T";
    // kKfTotal without kKfPreTotal makes this a running total.
    total->kindFlags = kKfTotal;
    r.host.order.sortFields[0] = r.model.GetFieldIndex(total);
    r.model.delivery.plainSort = true;
    titles.clear();
    EXPECT_EQ(r.model.PrepareSortKeys(r.keys, r.directions, true, title), 1);
    EXPECT_EQ(r.model.engine.lastError, EngineError::SortRunningTotal);
    EXPECT_FALSE(r.model.delivery.plainSort);
    EXPECT_TRUE(titles.empty());
}

// T0 and T1 are pre-processed totals of groups 0 and 1, TR is one of the whole report. In the
// second case T1 stands for CITY, the field of group 1, which is already a key; STATE of group 0
// is then appended, giving CITY, STATE. In the first, T0 stands for STATE, which already comes
// second, behind CITY, although its group is the outer one.
TEST(SortKeys, TotalsStandForTheirGroupField) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::uint16_t>> sorts;
        std::vector<const char*> groups;
        int result;
        std::vector<std::string> keys;
        EngineError error;
    };
    const std::vector<Case> cases = {
        {"duplicate group field out of order",
         {{"CITY", 1}, {"STATE", 1}, {"T0", 1}},
         {"STATE", "CITY"},
         1,
         {},
         EngineError::SortGroupSync},
        {"group field appended after the keys",
         {{"CITY", 0}, {"T1", 1}},
         {"STATE", "CITY"},
         -1,
         {"CITY", "STATE"},
         EngineError::Ok},
        {"running total", {{"RUN", 1}}, {"STATE"}, 1, {}, EngineError::SortRunningTotal},
        {"report totals only", {{"TR", 1}}, {"STATE"}, 0, {}, EngineError::Ok},
    };
    for (const auto& c : cases) {
        Keys k;
        k.total("T0", "AMOUNT", 0, true);
        k.total("T1", "AMOUNT", 1, true);
        k.total("TR", "AMOUNT", 255, true);
        k.total("RUN", "AMOUNT", 0);
        std::size_t i = 0;
        for (const auto& [name, direction] : c.sorts) {
            k.host.order.sortFields[i] = k.index(name);
            k.host.order.sortDirections[i++] = direction;
        }
        i = 0;
        for (const char* name : c.groups) k.host.order.groups[i++].field = k.index(name);
        EXPECT_EQ(k.build(), c.result) << c.what;
        // After a refusal only the error counts; the keys are not compared.
        if (c.result == 1) {
            EXPECT_EQ(k.model.engine.lastError, c.error) << c.what;
            continue;
        }
        EXPECT_EQ(k.keyNames(), c.keys) << c.what;
    }
}

// With T0 alone, G0 and the appended G1 to G7 make exactly eight keys. With CITY and ZIP as well
// there are three keys before the seven other group fields, ten in all, so the build is refused.
TEST(SortKeys, NeverMoreThanEightKeys) {
    for (const bool twoPlainKeys : {false, true}) {
        Keys k;
        for (int i = 0; i < 8; ++i) {
            FieldEntry* e = k.model.AddFieldEntry();
            e->name = "G" + std::to_string(i);
        }
        k.total("T0", "AMOUNT", 0, true);
        if (twoPlainKeys)
            k.sorts({{"T0", 1}, {"CITY", 1}, {"ZIP", 1}});
        else
            k.sorts({{"T0", 1}});
        for (std::size_t g = 0; g < 8; ++g) k.host.order.groups[g].field = k.index("G" + std::to_string(g));
        // The total of group 0 gives G0; the other group fields follow the
        // keys while there is room, and one more than eight is refused.
        if (twoPlainKeys) {
            EXPECT_EQ(k.build(), 1);
            EXPECT_EQ(k.model.engine.lastError, EngineError::SortGroupSync);
        } else {
            EXPECT_EQ(k.build(), -1);
            EXPECT_EQ(k.keyNames().size(), 8u);
        }
        // The last slot has to stay null in both runs, the refused one included, or a reader of
        // the list would run past its end.
        EXPECT_EQ(k.keys[8], nullptr);
    }
}

TEST(SortKeys, FieldQueriesStopAtTheEndOfTheirLists) {
    Keys k;
    k.sorts({{"CITY", 1}});
    k.groups({"STATE"});
    k.host.order.sortFields[2] = k.index("ZIP");  // after the end: not a sort field
    EXPECT_TRUE(k.model.IsSortField(k.index("CITY")));
    EXPECT_FALSE(k.model.IsSortField(k.index("ZIP")));
    EXPECT_TRUE(k.model.IsGroupField(k.index("STATE")));
    EXPECT_FALSE(k.model.IsGroupField(k.index("CITY")));
    k.total("T", "AMOUNT", 0);
    EXPECT_TRUE(k.model.HasTotalOfField(k.index("AMOUNT")));
    EXPECT_FALSE(k.model.HasTotalOfField(k.index("CITY")));
    EXPECT_FALSE(k.model.HasDuplicateOfField(k.index("CITY")));
    k.model.DuplicateFieldEntry(*k.entry("CITY"));
    EXPECT_TRUE(k.model.HasDuplicateOfField(k.index("CITY")));
    k.host.order.groups[0].runState = 1;
    k.model.ClearGroupFlags();
    EXPECT_EQ(k.host.order.groups[0].runState, 0);
    // An empty sort order has no sort field at all.
    Keys none;
    // 0 can be the index of a real field, so an unset slot must not read as 0.
    EXPECT_FALSE(none.model.IsSortField(0));
}

}  // namespace
}  // namespace kz
