#include <gtest/gtest.h>

#include <filesystem>

#include "document/record_sort.h"
#include "model/field_entry.h"

using namespace kz::doc;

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

TEST(RecordSort, PhasesRunInOrder) {
    kz::FieldEntry num, date;
    num.fieldFlags = kz::kFfNumeric;
    date.fieldFlags = kz::kFfDate;
    std::vector<std::string> calls;
    SortCallbacks cb;
    int openAnswer = 0;
    cb.open = [&](void*) {
        calls.push_back("open");
        return openAnswer;
    };
    cb.close = [&](void*) { calls.push_back("close"); };
    int lastRun = 3, makeAnswer = 0;
    SortPhases phases;
    phases.makeRuns = [&](SortState& s, int& last) {
        calls.push_back("runs");
        EXPECT_EQ(s.headerSize, s.keyCount * 4 + 8);
        if (s.keyCount == 2) {
            EXPECT_EQ(s.keyTypes, (std::vector<int>{1, 2}));
        }
        last = lastRun;
        return makeAnswer;
    };
    phases.mergeRuns = [&](SortState&, int last) {
        calls.push_back("merge " + std::to_string(last));
        return 0;
    };
    SortState state;
    EXPECT_EQ(SortRecords(state, {&num, &date}, {1, 0}, "SOR", cb, nullptr, 2, "", 0, phases), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "runs", "close", "merge 3"}));
    ASSERT_FALSE(state.resultName.empty());
    EXPECT_EQ(state.resultName.substr(state.resultName.size() - 4), ".SOR");
    EXPECT_TRUE(std::filesystem::exists(state.resultName));
    std::filesystem::remove(state.resultName);

    calls.clear();
    lastRun = -1;  // everything fitted: nothing to merge
    EXPECT_EQ(SortRecords(state, {&num}, {1}, "", cb, nullptr, 1, "", 0, phases), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "runs", "close"}));

    calls.clear();
    makeAnswer = 1;  // the first phase fails: the input is still closed
    EXPECT_EQ(SortRecords(state, {&num}, {1}, "", cb, nullptr, 1, "", 0, phases), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "runs", "close"}));

    calls.clear();
    openAnswer = 1;  // refused: nothing else happens
    EXPECT_EQ(SortRecords(state, {&num}, {1}, "", cb, nullptr, 1, "", 0, phases), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"open"}));
}
