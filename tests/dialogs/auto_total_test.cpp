// Auto Total's plain side: the default total names, when it can act, and
// the totals it makes (all or none).
#include "dialogs/fields/auto_total.h"

#include <gtest/gtest.h>

#include "calc_fixture.h"
#include "dialogs/fields/total_definition.h"
#include "document/kz_doc.h"
#include "expr/compile/compile.h"

namespace kz::fields::test {
namespace {

struct Errors : CalcPrompts {
    std::vector<std::string> shown;
    void error(std::string_view m) override { shown.emplace_back(m); }
};

TEST(DefaultTotalNames, FreeNumbersBelowTheLowestComeFirstThenAboveTheHighest) {
    CalcModel m;
    for (const char* name : {"Total00004", "TOTAL00007", "Totals0009", "Total0001x", "Total00000"})
        m.addTotal(name, m.qty);
    DefaultTotalNames names = DefaultTotalNames::of(m.model);
    EXPECT_EQ(names.next(), 1);
    EXPECT_EQ(names.next(), 2);
    EXPECT_EQ(names.next(), 3);
    EXPECT_EQ(names.next(), 8);  // the gap 5-6 is never filled
    EXPECT_EQ(DefaultTotalNames::name(3), "Total00003");

    CalcModel full;
    full.addTotal("Total00001", full.qty);
    full.addTotal("Total99999", full.qty);
    EXPECT_FALSE(DefaultTotalNames::of(full.model).has(1));
    CalcModel none;
    EXPECT_TRUE(DefaultTotalNames::of(none.model).has(3));
}

TEST(AutoTotal, ActsOnSelectedFieldsThatCanBeTotalled) {
    CalcModel m;
    CKzDoc doc;
    doc.NewEmptyReport();
    const int notes = m.addField("NOTES", 0, kFfMemo, 10);
    EXPECT_TRUE(canAutoTotal(doc, m.model, {m.amount, m.qty}));
    EXPECT_FALSE(canAutoTotal(doc, m.model, {}));
    EXPECT_FALSE(canAutoTotal(doc, m.model, {m.amount, notes}));
    doc.bandLines[doc::kMaxBandLinesInUse - 1].band = doc::kBandRecord;  // no room for a line
    EXPECT_FALSE(canAutoTotal(doc, m.model, {m.amount}));
    EXPECT_EQ(bandOfResetLevel(kLevelGrand), doc::kBandSummary);
    EXPECT_EQ(bandOfResetLevel(kLevelPage), doc::kBandPageFooter);
    EXPECT_EQ(bandOfResetLevel(2), doc::kBandGroupFooter1 + 2);
}

TEST(AutoTotal, MakesEveryTotalOrNone) {
    CalcModel m;
    m.addTotal("Total00004", m.qty);
    AutoTotalChoice choice;
    choice.kind = kSum;
    std::vector<int> made;
    ASSERT_TRUE(makeAutoTotals(m.model, {m.amount, m.qty}, choice, noCalcPrompts(), made));
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(m.model.GetFieldEntry(made[0])->name, "Total00001");
    EXPECT_EQ(m.model.GetFieldEntry(made[1])->sourceIndex, m.qty);
    EXPECT_EQ(m.model.GetFieldEntry(made[1])->evalLevel, kAccumulateAutomatic);

    // The second total's reset is below its source's: the first goes too.
    const int group = m.addTotal("GRPQ", m.qty);
    m.model.GetFieldEntry(group)->totalLevel = 0;
    choice.resetLevel = 1;
    Errors e;
    const auto before = m.model.fieldCount();
    EXPECT_FALSE(makeAutoTotals(m.model, {m.amount, group}, choice, e, made));
    EXPECT_EQ(m.model.fieldCount(), before);
    ASSERT_EQ(e.shown.size(), 1u);
    EXPECT_EQ(e.shown[0], "Reset level inconsistent with field GRPQ");
    // One field with a name of the user's.
    choice.resetLevel = kLevelGrand;
    choice.name = "MINE";
    ASSERT_TRUE(makeAutoTotals(m.model, {m.amount}, choice, noCalcPrompts(), made));
    EXPECT_EQ(m.model.GetFieldEntry(made[0])->name, "MINE");
}

// The SQL designer has no Automatic: each total keeps its source's
// accumulation (Every composite over a data field, End of report over a
// total kept so).
TEST(AutoTotal, InTheSqlDesignerTotalsKeepTheirSourcesAccumulation) {
    CalcModel m;
    expr::setCompilerEdition(m.model, Edition::Sql);
    const int grand = m.addTotal("GRAND", m.qty);
    m.model.GetFieldEntry(grand)->evalLevel = kAccumulateEndOfReport;
    AutoTotalChoice choice;
    choice.kind = kSum;
    std::vector<int> made;
    ASSERT_TRUE(makeAutoTotals(m.model, {m.amount, grand}, choice, noCalcPrompts(), made));
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(m.model.GetFieldEntry(made[0])->evalLevel, kAccumulateEveryComposite);
    EXPECT_EQ(m.model.GetFieldEntry(made[1])->evalLevel, kAccumulateEndOfReport);
}

}  // namespace
}  // namespace kz::fields::test
