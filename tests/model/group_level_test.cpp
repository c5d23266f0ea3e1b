// Group-level evaluation at a break: the level's chain sees the previous
// record's values, totals reach the record hook, the page level leaves the
// previous values alone, look-ups of the level follow their no-match rule,
// and the buffers are always swapped back.
#include <gtest/gtest.h>

#include "services/calendar.h"
#include "tests/model/model_test_support.h"

namespace kz {
namespace {

using test::DbfField;

// M (GRP C1, V N3): A 1, B 9, C 2; L (NAME C6) linked by record number
// through M.V: one, two.
struct GroupLevel : ::testing::Test {
    test::TableModel t;
    CKzComposite& model = t.model;
    int l = -1;

    struct Hooks : RunHooks {
        std::vector<std::string> totals;
        EngineError onRecordRead(FieldEntry* total, RecordHookKind kind) override {
            if (kind == RecordHookKind::TotalHolds && total) totals.push_back(total->name);
            return EngineError::Ok;
        }
    } hooks;

    void SetUp() override {
        t.open("M.DBF", test::table({{"GRP", 'C', 1}, {"V", 'N', 3}}, {{"A", "1"}, {"B", "9"}, {"C", "2"}}));
        l = t.open("L.DBF", test::table({{"NAME", 'C', 6}}, {{"one"}, {"two"}}));
        model.runHooks = &hooks;
    }
    void TearDown() override { model.EndRecordAccess(); }

    // Every entry used and keeping a previous value; the pass read up to
    // the third record, group 0 breaking.
    void readThree() {
        for (auto& f : model.fields) {
            f->fieldFlags |= kFfUsed;
            f->auxWord = 1;
        }
        ASSERT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
        ASSERT_EQ(model.RewindToScopeStart(), 0);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(model.ReadUntilAccepted(nullptr), EngineError::Ok);
        t.host.order.groups[0] = {t.index("GRP"), 0, 1};
    }
    double number(const std::string& name, bool previous = false) const {
        const FieldEntry* e = t.entry(name);
        double v;
        std::memcpy(&v, previous ? e->previous : e->value, 8);
        return v;
    }
};

TEST_F(GroupLevel, TheChainSeesThePreviousRecordAndTheBuffersComeBack) {
    FieldEntry* c = t.calc("TEN", "V*10");
    FieldEntry* page = t.calc("PAGEV", "V+100");
    FieldEntry* sum = t.total("SUMV", "V", 0);
    readThree();
    model.chains.levelChains[0] = c;
    c->evalNext = sum;
    model.chains.pageChain = page;
    const std::uint8_t* current = t.entry("V")->value;

    model.run.runSwitch = 1;
    ASSERT_EQ(model.EvaluateGroupLevelFields(0), EngineError::Ok);
    EXPECT_EQ(number("TEN"), 90);        // the group's last record: V 9
    EXPECT_EQ(number("TEN", true), 90);  // kept for the footer
    EXPECT_EQ(hooks.totals, std::vector<std::string>{"SUMV"});
    EXPECT_EQ(t.entry("V")->value, current);  // swapped back
    EXPECT_EQ(number("V"), 2);

    // The page level evaluates, but writes no previous value.
    const double before = number("PAGEV", true);
    ASSERT_EQ(model.EvaluateGroupLevelFields(254), EngineError::Ok);
    EXPECT_EQ(number("PAGEV"), 109);
    EXPECT_EQ(number("PAGEV", true), before);

    // Without a run the totals are not accumulated; a level with no chain
    // and a level out of range change nothing.
    hooks.totals.clear();
    model.run.runSwitch = 0;
    EXPECT_EQ(model.EvaluateGroupLevelFields(0), EngineError::Ok);
    EXPECT_EQ(model.EvaluateGroupLevelFields(3), EngineError::Ok);
    EXPECT_EQ(model.EvaluateGroupLevelFields(200), EngineError::Ok);
    EXPECT_TRUE(hooks.totals.empty());
}

TEST_F(GroupLevel, PreprocessedTotalsSwapOnlyAtOrInsideTheBreak) {
    FieldEntry* outer = t.total("OUTER", "V", 0, true);
    FieldEntry* inner = t.total("INNER", "V", 1, true);
    readThree();
    t.host.order.groups[0] = {t.index("GRP"), 0, 0};
    t.host.order.groups[1] = {t.index("V"), 0, 1};
    EXPECT_EQ(model.OutermostBreakingGroup(), 1);
    model.sortByTotals = true;
    model.run.passNumber = 3;
    const std::uint8_t* outerValue = outer->value;
    const std::uint8_t* innerValue = inner->value;
    const std::uint8_t* v = t.entry("V")->value;
    model.SwapInPreviousValues(1);
    EXPECT_EQ(outer->value, outerValue);  // group 0 keeps its current totals
    EXPECT_NE(inner->value, innerValue);
    EXPECT_NE(t.entry("V")->value, v);  // data fields in any pass
    model.SwapInPreviousValues(1);
    EXPECT_EQ(inner->value, innerValue);
    EXPECT_EQ(t.entry("V")->value, v);

    // Outside the printing passes the totals stay current.
    model.run.passNumber = 1;
    model.SwapInPreviousValues(1);
    EXPECT_EQ(inner->value, innerValue);
    model.SwapInPreviousValues(1);
    model.sortByTotals = false;
}

TEST_F(GroupLevel, ALookupOfTheLevelFollowsItsNoMatchRule) {
    struct Case {
        int rule;
        EngineError result;
    };
    for (const Case c :
         {Case{kRelNoMatchBlank, EngineError::Ok}, Case{kRelNoMatchTerminate, EngineError::LookupFailure}}) {
        SCOPED_TRACE(c.rule);
        ASSERT_EQ(t.relate(l, "V", 0, c.rule), EngineError::Ok);
        readThree();
        FieldEntry* name = t.entry("NAME");
        model.chains.levelChains[0] = name;
        name->evalNext = nullptr;
        const std::uint8_t* v = t.entry("V")->value;
        // The previous V (9) names no record of L.
        EXPECT_EQ(model.EvaluateGroupLevelFields(0), c.result);
        EXPECT_EQ(t.entry("V")->value, v);
        if (c.result == EngineError::Ok) {
            EXPECT_STREQ(name->textValue(), "");
        } else {
            EXPECT_EQ(model.engine.errorTable, model.Slot(l));
        }
        model.EndRecordAccess();
        model.UnlinkTable(l);
    }
}

TEST_F(GroupLevel, ALookupOfTheLevelReadsThePreviousLink) {
    ASSERT_EQ(t.relate(l, "V", 0, kRelNoMatchBlank), EngineError::Ok);
    // Records A 1 and B 9 read: the previous V is 1.
    for (auto& f : model.fields) {
        f->fieldFlags |= kFfUsed;
        f->auxWord = 1;
    }
    ASSERT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
    ASSERT_EQ(model.RewindToScopeStart(), 0);
    ASSERT_EQ(model.ReadUntilAccepted(nullptr), EngineError::Ok);
    ASSERT_EQ(model.ReadUntilAccepted(nullptr), EngineError::Ok);
    FieldEntry* name = t.entry("NAME");
    model.chains.levelChains[2] = name;
    ASSERT_EQ(model.EvaluateGroupLevelFields(2), EngineError::Ok);
    EXPECT_STREQ(name->textValue(), "one");
    EXPECT_STREQ(reinterpret_cast<const char*>(name->previous), "one");
}

TEST(GroupQueries, EmptyListsAnswerNothing) {
    test::TableModel t;
    t.open("M.DBF", test::table({{"GRP", 'C', 1}}));
    EXPECT_FALSE(t.model.IsSortField(0));
    EXPECT_FALSE(t.model.IsGroupField(0));
    EXPECT_EQ(t.model.OutermostBreakingGroup(), kMaxGroups);
    t.host.order.sortFields[0] = 0;
    t.host.order.groups[0].field = 0;
    EXPECT_TRUE(t.model.IsSortField(0));
    EXPECT_TRUE(t.model.IsGroupField(0));
}

// A new page: what rests on the page number is evaluated again for the
// current record and, swapped in, for the saved one; the buffers and the
// delivered counter end where they were, the other calculations stay.
TEST_F(GroupLevel, SavedValuesEvaluatedAgainOnANewPage) {
    FieldEntry* onPage = t.calc("ONPAGE", "V*10");
    FieldEntry* plain = t.calc("PLAIN", "V*100");
    readThree();
    model.chains.afterTablesChain = onPage;
    onPage->evalNext = plain;
    onPage->fieldFlags |= kFfPageDepend;
    std::memset(onPage->value, 0, 8);
    std::memset(onPage->previous, 0, 8);
    std::memset(plain->previous, 0, 8);
    const std::uint8_t* current = onPage->value;
    const std::uint32_t delivered = model.run.deliveredRecords;

    model.EvaluateWithSavedValues();
    EXPECT_EQ(number("ONPAGE"), 20);        // the current record: V 2
    EXPECT_EQ(number("ONPAGE", true), 90);  // the saved one: V 9
    EXPECT_EQ(number("PLAIN", true), 0);    // not resting on the page
    EXPECT_EQ(onPage->value, current);
    EXPECT_EQ(model.run.deliveredRecords, delivered);

    // Nothing rests on the page number: nothing moves.
    onPage->fieldFlags &= ~static_cast<std::uint32_t>(kFfPageDepend);
    EXPECT_TRUE(model.EvaluatePreviousCalculations());
    model.EvaluateWithSavedValues();
    EXPECT_EQ(model.run.deliveredRecords, delivered);
}

}  // namespace
}  // namespace kz
