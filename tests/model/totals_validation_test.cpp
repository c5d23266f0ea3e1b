// The rules between totals, the query and the sort and group orders, each
// with the code that shows it broken, and the reload level at breaks.
#include <gtest/gtest.h>

#include "model/composite.h"

namespace kz {
namespace {

struct OrderHost : ModelHost {
    ReportOrder order;
    ReportOrder reportOrder() const override { return order; }
};

// Fields: 0 AMOUNT, 1 REGION (group 0's field), 2 a report-level
// pre-processed total, 3 a pre-processed total of group 0, 4 a running
// total, 5 a calculation derived from total 3.
struct Rules : ::testing::Test {
    CKzComposite model;
    OrderHost host;
    void SetUp() override {
        model.host = &host;
        auto add = [&](const char* name, std::uint32_t flags) {
            FieldEntry* e = model.AddFieldEntry();
            e->name = name;
            e->fieldFlags = flags;
            e->tableSlot = 0;
            return e;
        };
        add("AMOUNT", kFfNumeric);
        add("REGION", 0);
        auto total = [&](const char* name, std::uint8_t kind, int level) {
            FieldEntry* t = add(name, kFfNumeric | kFfUserDefined);
            t->kindFlags = kind;
            t->totalLevel = static_cast<std::uint8_t>(level);
            t->evalLevel = 253;
            t->sourceIndex = 0;
            t->tableSlot = 255;
        };
        total("ALLSM", kKfTotal | kKfPreTotal, 255);
        total("REGSM", kKfTotal | kKfPreTotal, 0);
        total("RUNSM", kKfTotal, 255);
        FieldEntry* derived = add("SHARE", kFfNumeric | kFfCalculation | kFfUserDefined | kFfTotalDerived);
        derived->sourceIndex = 3;
        host.order.groups[0].field = 1;
    }
    std::vector<std::uint8_t> queryOn(int field) {
        QueryCodeWriter w;
        w.field(field);
        w.op(1);
        w.number(5);
        w.end();
        w.finish();
        return w.take();
    }
    EngineError check(const std::vector<std::uint8_t>& code) {
        return model.CheckTotalsAndQuery([](std::string_view) { return 0; }, false, code);
    }
};

TEST_F(Rules, QueryRules) {
    struct Case {
        int field;
        EngineError code;
    };
    for (const Case c : {Case{0, EngineError::Ok}, Case{2, EngineError::Ok},  // the outermost level
                         Case{3, EngineError::QueryHighestPreTotal}, Case{5, EngineError::QueryHighestPreTotal},
                         Case{4, EngineError::QueryRunningTotal}})
        EXPECT_EQ(check(queryOn(c.field)), c.code) << c.field;
    // Without the report-level total, group 0's total is the outermost.
    model.GetFieldEntry(2)->kindFlags = kKfTotal;
    EXPECT_EQ(check(queryOn(3)), EngineError::Ok);
    EXPECT_EQ(check(queryOn(5)), EngineError::Ok);
    EXPECT_EQ(check(queryOn(2)), EngineError::QueryRunningTotal);
    EXPECT_TRUE(model.IsRunningTotalRelatedField(4));
    EXPECT_FALSE(model.IsRunningTotalRelatedField(5));
    EXPECT_FALSE(model.IsRunningTotalRelatedField(0));
    // No pre-processed totals: the query may name any total.
    model.GetFieldEntry(3)->kindFlags = kKfTotal;
    EXPECT_EQ(check(queryOn(4)), EngineError::Ok);
    EXPECT_FALSE(model.IsRunningTotalRelatedField(4));
}

TEST_F(Rules, SortAndGroupLevelRules) {
    // A running total as a sort field.
    host.order.sortFields[0] = 4;
    EXPECT_EQ(check({}), EngineError::SortRunningTotal);
    host.order.sortFields[0] = -1;
    // A pre-processed total kept at group 2 with only groups 0 and 1.
    host.order.groups[1].field = 0;
    model.GetFieldEntry(3)->totalLevel = 2;
    EXPECT_EQ(check({}), EngineError::PreTotalUnassigned);
    model.GetFieldEntry(3)->totalLevel = 1;
    EXPECT_EQ(check({}), EngineError::Ok);
    // A group whose field is itself a pre-processed total.
    host.order.groups[1].field = 2;
    EXPECT_EQ(check({}), EngineError::PreTotalTotalLevel);
}

TEST_F(Rules, UnsupportedCombination) {
    // A report-level pre-processed total over a value derived from group
    // 0's pre-processed total: evaluated at a level no deeper than group 0
    // it is supported, on every record it is not.
    FieldEntry* p = model.AddFieldEntry();
    p->name = "SHARESM";
    p->kindFlags = kKfTotal | kKfPreTotal;
    p->totalLevel = 255;
    p->sourceIndex = 5;
    struct Case {
        int evalLevel;
        std::uint32_t derivedUse;
        EngineError code;
    };
    for (const Case c : {Case{255, 0, EngineError::Ok}, Case{0, 0, EngineError::Ok},
                         Case{253, 0, EngineError::PreTotalCombination}, Case{1, 0, EngineError::PreTotalCombination},
                         // At its own level: only a calculation over totals of two levels.
                         Case{252, 0, EngineError::Ok}, Case{252, 0x20, EngineError::PreTotalCombination}}) {
        p->evalLevel = static_cast<std::uint8_t>(c.evalLevel);
        model.GetFieldEntry(5)->useFlags = c.derivedUse;
        EXPECT_EQ(model.HasUnsupportedTotalCombination(), c.code != EngineError::Ok) << c.evalLevel;
    }
    p->evalLevel = 253;
    EXPECT_EQ(check({}), EngineError::PreTotalCombination);
}

TEST_F(Rules, ShownOnlyWhenAsked) {
    int boxes = 0;
    std::string text;
    auto box = [&](std::string_view t) {
        ++boxes;
        text = t;
        return 0;
    };
    model.query.code.assign(queryOn(4));
    EXPECT_EQ(model.ValidateTotalsAndQuery(box, false), EngineError::QueryRunningTotal);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(model.ValidateTotalsAndQuery(box, true), EngineError::QueryRunningTotal);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(text, "Cannot query on running total if any totals are pre-processed");
}

TEST_F(Rules, ReloadLevelIsNoneOnTheFirstCallOfAPass) {
    host.order.groups[1].field = 0;
    host.order.groups[1].runState = 1;  // the inner group breaks
    model.totals.groupLevel = {1, 2, -1, -1, -1, -1, -1, -1};
    model.totals.reloadCount = 0;
    EXPECT_EQ(model.GetTotalsReloadLevel(), -1);
    EXPECT_EQ(model.GetTotalsReloadLevel(), 2);
    host.order.groups[0].runState = 1;  // the outermost breaking group decides
    EXPECT_EQ(model.GetTotalsReloadLevel(), 1);
    host.order.groups[0].runState = host.order.groups[1].runState = 0;
    EXPECT_EQ(model.GetTotalsReloadLevel(), -1);
}

}  // namespace
}  // namespace kz
