// Giving a table another file while the report keeps its fields, closing
// tables, and whether a field change breaks the sort, groups or query.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/model/model_test_support.h"

namespace kz {
namespace {

using test::table;
using test::TableModel;

// Whether the entry is in the model's list, compared by address only: it
// may have been deleted.
bool listed(const CKzComposite& m, const FieldEntry* e) {
    for (const auto& f : m.fields)
        if (f.get() == e) return true;
    return false;
}

// The master ORDERS (NAME, AMOUNT, CITY) with a calculation on each of its
// fields, and a second file NEW.DBF: NAME kept, AMOUNT now text, City
// spelled otherwise, a field of its own.
struct Replacing : ::testing::Test {
    TableModel t;
    CKzComposite& m = t.model;
    std::string newPath;
    // The model owns these entries and a commit may delete them, so after one that drops fields a
    // pointer has to pass hasEntry() before it is read.
    FieldEntry* name = nullptr;
    FieldEntry* onName = nullptr;
    FieldEntry* onAmount = nullptr;

    void SetUp() override {
        t.open("ORDERS.DBF",
               table({{"NAME", 'C', 6}, {"AMOUNT", 'N', 5}, {"CITY", 'C', 4}}, {{"ada", "5"}, {"bob", "7"}}));
        // The file is only written here; it is ReplaceTable that gives it to the slot.
        test::writeFile(t.dir / "NEW.DBF",
                        table({{"EXTRA", 'N', 2}, {"NAME", 'C', 8}, {"AMOUNT", 'C', 3}, {"City", 'C', 4}},
                              {{"1", "zed", "x", "Rome"}})
                            .bytes());
        newPath = (t.dir / "NEW.DBF").string();
        name = t.entry("NAME");
        onName = t.calc("UPNAME", "UPPER(NAME)", 0);
        onAmount = t.calc("TWICE", "AMOUNT*2");
        // Empty code would mean the expression did not compile, and the tests on what rests on
        // NAME and AMOUNT would then prove nothing.
        ASSERT_FALSE(onName->code.empty());
        ASSERT_FALSE(onAmount->code.empty());
    }
    // The first record's value of an entry, read through a pass (trailing
    // blanks dropped).
    std::string firstText(FieldEntry* e) {
        // Every entry is marked as used so that the pass covers whichever one the caller asks for.
        for (auto& f : m.fields) f->fieldFlags |= kFfUsed;
        EXPECT_EQ(m.BuildEvaluationOrder(), nullptr);
        m.BuildRelationTree();
        EXPECT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
        EXPECT_EQ(m.RewindToScopeStart(), 0);
        EXPECT_EQ(m.ReadUntilAccepted(nullptr), EngineError::Ok);
        std::string out = e->textValue();
        // For "zed" padded to eight characters the last non-blank is at 2, so the text is cut from
        // 3. If all are blank, npos + 1 wraps to 0 and the whole text goes.
        out.erase(out.find_last_not_of(' ') + 1);
        m.EndRecordAccess();
        return out;
    }
    bool hasEntry(const FieldEntry* e) const { return listed(m, e); }
};

TEST_F(Replacing, TheSamePathInOtherLetterCaseChangesNothing) {
    ASSERT_EQ(m.BeginTableEdit(), EngineError::Ok);
    std::string same = m.Slot(0)->path;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a path with bytes above 127 would give where char is signed.
    for (char& c : same) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto count = m.fields.size();
    EXPECT_EQ(m.ReplaceTable(0, same, ""), EngineError::Ok);
    EXPECT_FALSE(m.tableEdit.pending);
    EXPECT_EQ(m.fields.size(), count);
    // The committing match is still called with nothing pending, and must succeed without touching
    // the fields.
    EXPECT_EQ(m.MatchFieldsToNewTable(true), EngineError::Ok);
    EXPECT_EQ(m.fields.size(), count);
    EXPECT_EQ(name->tableSlot, 0);
}

// An edit runs in a fixed order: BeginTableEdit, ReplaceTable, a match with false that only marks
// what would be lost, then a match with true that deletes it and ends the edit.
TEST_F(Replacing, CommitKeepsFieldsByNameAndTypeAndDropsTheRest) {
    ASSERT_EQ(m.BeginTableEdit(), EngineError::Ok);
    ASSERT_EQ(m.ReplaceTable(0, newPath, ""), EngineError::Ok);
    // Between the replacement and the match the old fields belong to no table.
    EXPECT_EQ(name->tableSlot, kClassNoTable);

    // The tentative match shows what would go: AMOUNT (now text) and TWICE.
    ASSERT_EQ(m.MatchFieldsToNewTable(false), EngineError::Ok);
    // AMOUNT goes from N to C, which is a different type, and TWICE is computed from it. NAME only
    // grows from 6 to 8, and a change of width does not cost a field its place.
    EXPECT_TRUE(t.entry("AMOUNT")->fieldFlags & kFfMarked);
    EXPECT_TRUE(onAmount->fieldFlags & kFfMarked);
    EXPECT_FALSE(onName->fieldFlags & kFfMarked);
    EXPECT_FALSE(name->fieldFlags & kFfMarked);

    ASSERT_EQ(m.MatchFieldsToNewTable(true), EngineError::Ok);
    EXPECT_FALSE(m.tableEdit.open);
    EXPECT_EQ(m.replacingSlot, -1);
    // The report's own entries survive and read the new file.
    ASSERT_TRUE(hasEntry(name));
    ASSERT_TRUE(hasEntry(onName));
    EXPECT_FALSE(hasEntry(onAmount));
    EXPECT_EQ(name->tableSlot, 0);
    // The kept entry takes over the width of the new file, so its value is not cut at the old 6.
    EXPECT_EQ(name->width, 8);
    // A name differing in letter case is kept with the new spelling.
    EXPECT_NE(t.entry("City"), nullptr);
    EXPECT_EQ(t.entry("CITY"), nullptr);
    // One entry per field of the new file, no doubles of the kept ones.
    int names = 0, amounts = 0;
    for (auto& f : m.fields) {
        names += f->name == "NAME";
        amounts += f->name == "AMOUNT";
    }
    EXPECT_EQ(names, 1);
    EXPECT_EQ(amounts, 1);
    // The one AMOUNT left is the new file's text field, not the old number.
    EXPECT_EQ(t.entry("AMOUNT")->typeLetter, 'C');
    EXPECT_FALSE(onName->code.empty());
    // Both flags are working marks of the match; one left behind could be taken for a result of
    // the next.
    for (auto& f : m.fields) EXPECT_FALSE(f->fieldFlags & (kFfWorkMark | kFfMarked)) << f->name;

    EXPECT_EQ(firstText(name), "zed");
    EXPECT_EQ(firstText(onName), "ZED");
}

TEST_F(Replacing, CancelRestoresPathAliasAndFields) {
    const std::string oldPath = m.Slot(0)->path;
    const std::string oldAlias = m.Slot(0)->alias;
    const auto count = m.fields.size();
    ASSERT_EQ(m.BeginTableEdit(), EngineError::Ok);
    ASSERT_EQ(m.ReplaceTable(0, newPath, ""), EngineError::Ok);
    // The alias was passed as empty, so it is taken from the file name.
    EXPECT_EQ(m.Slot(0)->alias, "NEW");
    // The tentative match comes before the cancel on purpose: the cancel has to undo an edit whose
    // fields have already been matched and marked.
    ASSERT_EQ(m.MatchFieldsToNewTable(false), EngineError::Ok);

    m.CancelTableReplacement();
    // After a cancel the committing match works on the old table again, so it must delete nothing,
    // not even TWICE, which the tentative match had given up.
    ASSERT_EQ(m.MatchFieldsToNewTable(true), EngineError::Ok);
    EXPECT_EQ(m.Slot(0)->path, oldPath);
    EXPECT_EQ(m.Slot(0)->alias, oldAlias);
    EXPECT_EQ(m.fields.size(), count);
    EXPECT_TRUE(hasEntry(onAmount));
    EXPECT_EQ(t.entry("AMOUNT")->typeLetter, 'N');
    EXPECT_EQ(t.entry("CITY")->tableSlot, 0);
    EXPECT_EQ(firstText(name), "ada");
    EXPECT_EQ(firstText(onName), "ADA");
}

TEST_F(Replacing, AFileThatDoesNotOpenBringsTheOldOneBack) {
    const std::string oldPath = m.Slot(0)->path;
    const auto count = m.fields.size();
    ASSERT_EQ(m.BeginTableEdit(), EngineError::Ok);
    // On failure ReplaceTable puts the old path and fields back by itself; no
    // CancelTableReplacement is needed.
    EXPECT_EQ(m.ReplaceTable(0, (t.dir / "MISSING.DBF").string(), ""), EngineError::CannotOpenTable);
    EXPECT_FALSE(m.tableEdit.pending);
    EXPECT_EQ(m.Slot(0)->path, oldPath);
    EXPECT_EQ(m.fields.size(), count);
    EXPECT_EQ(name->tableSlot, 0);
    // The edit stays open and may try another file.
    ASSERT_EQ(m.ReplaceTable(0, newPath, ""), EngineError::Ok);
    ASSERT_EQ(m.MatchFieldsToNewTable(true), EngineError::Ok);
    EXPECT_EQ(firstText(name), "zed");
}

TEST_F(Replacing, DetachingTheMasterDetachesItsCalculationsAndCancelGivesThemBack) {
    // The evaluation order is built first and the next line makes sure UPNAME is on slot 0, since
    // otherwise its detaching below would not show.
    ASSERT_EQ(m.BuildEvaluationOrder(), nullptr);
    ASSERT_EQ(onName->tableSlot, 0);
    ASSERT_EQ(m.BeginTableEdit(), EngineError::Ok);
    // An empty path takes the file away without naming another.
    ASSERT_EQ(m.ReplaceTable(0, "", ""), EngineError::Ok);
    EXPECT_TRUE(m.Slot(0)->path.empty());
    ASSERT_EQ(m.MatchFieldsToNewTable(false), EngineError::Ok);
    EXPECT_EQ(onName->tableSlot, kClassNoTable);
    EXPECT_TRUE(onName->fieldFlags & kFfMarked);

    m.CancelTableReplacement();
    // The cancel alone gives the calculation its slot back, before any further match.
    EXPECT_EQ(onName->tableSlot, 0);
    ASSERT_EQ(m.MatchFieldsToNewTable(true), EngineError::Ok);
    EXPECT_TRUE(hasEntry(onName));
    EXPECT_TRUE(hasEntry(onAmount));
    EXPECT_EQ(firstText(onName), "ADA");
}

// NAME goes with its table, and both calculations go because their only inputs were fields of that
// table.
TEST_F(Replacing, DetachingTheMasterForGoodRemovesWhatRestsOnIt) {
    ASSERT_EQ(m.BuildEvaluationOrder(), nullptr);
    ASSERT_EQ(m.BeginTableEdit(), EngineError::Ok);
    ASSERT_EQ(m.ReplaceTable(0, "", ""), EngineError::Ok);
    ASSERT_EQ(m.MatchFieldsToNewTable(false), EngineError::Ok);
    ASSERT_EQ(m.MatchFieldsToNewTable(true), EngineError::Ok);
    EXPECT_FALSE(hasEntry(name));
    EXPECT_FALSE(hasEntry(onName));
    EXPECT_FALSE(hasEntry(onAmount));
}

// REG hangs on REGION, a field of CUST. C2.DBF has NUM but no REGION, so accepting it would leave
// REG without its link; the match refuses and names the field in blockingLinkField.
TEST(ReplacingRelated, ALinkFieldTheNewFileLacksRefusesTheTentativeMatch) {
    TableModel t;
    t.open("M.DBF", table({{"CUST", 'N', 4}}, {{"1"}}));
    const int c = t.open("CUST.DBF", table({{"NUM", 'N', 4}, {"REGION", 'N', 2}}, {{"9", "3"}}));
    const int r = t.open("REG.DBF", table({{"LABEL", 'C', 5}}, {{"north"}, {"south"}, {"east"}}));
    ASSERT_EQ(t.relate(c, "CUST", 0), EngineError::Ok);
    ASSERT_EQ(t.relate(r, "REGION", 0), EngineError::Ok);
    test::writeFile(t.dir / "C2.DBF", table({{"NUM", 'N', 4}}, {{"1"}}).bytes());

    CKzComposite& m = t.model;
    ASSERT_EQ(m.BeginTableEdit(), EngineError::Ok);
    ASSERT_EQ(m.ReplaceTable(c, (t.dir / "C2.DBF").string(), "CUST2"), EngineError::Ok);
    EXPECT_EQ(m.MatchFieldsToNewTable(false), EngineError::LinkFieldDelete);
    ASSERT_NE(m.engine.blockingLinkField, nullptr);
    EXPECT_EQ(m.engine.blockingLinkField->name, "REGION");
    // Nothing is deleted; cancelling brings the old file and its link back.
    EXPECT_NE(t.entry("LABEL"), nullptr);
    // After the refusal the marks are cleared first, then the replacement is cancelled, and the
    // match with true closes the edit on the old file.
    m.ClearFieldMarks();
    m.CancelTableReplacement();
    ASSERT_EQ(m.MatchFieldsToNewTable(true), EngineError::Ok);
    EXPECT_EQ(m.Slot(c)->alias, "CUST");
    EXPECT_EQ(t.entry("REGION")->tableSlot, c);
    // The index is looked up again by name, so the check holds even if the entry's position in the
    // list has changed.
    EXPECT_EQ(m.Slot(r)->linkField, t.index("REGION"));
    EXPECT_NE(t.entry("LABEL"), nullptr);
}

TEST(ReplacingRelated, ANewAliasIsRenamedInExpressions) {
    TableModel t;
    t.open("M.DBF", table({{"CUST", 'N', 4}}, {{"1"}}));
    const int c = t.open("CUST.DBF", table({{"NUM", 'N', 4}, {"NICK", 'C', 5}}, {{"1", "kim"}}));
    FieldEntry* calc = t.calc("SHOUT", "UPPER(CUST->NICK)", 0);
    ASSERT_FALSE(calc->code.empty());
    // C2.DBF has the same fields as CUST.DBF, so nothing is dropped and only the alias differs.
    test::writeFile(t.dir / "C2.DBF", table({{"NUM", 'N', 4}, {"NICK", 'C', 5}}, {{"1", "lee"}}).bytes());

    CKzComposite& m = t.model;
    ASSERT_EQ(m.BeginTableEdit(), EngineError::Ok);
    ASSERT_EQ(m.ReplaceTable(c, (t.dir / "C2.DBF").string(), "BUYER"), EngineError::Ok);
    ASSERT_EQ(m.MatchFieldsToNewTable(false), EngineError::Ok);
    ASSERT_EQ(m.MatchFieldsToNewTable(true), EngineError::Ok);
    EXPECT_EQ(m.Slot(c)->alias, "BUYER");
    EXPECT_NE(calc->exprText.find("BUYER->NICK"), std::string::npos) << calc->exprText;
    // Renaming the text is not enough: the expression must also still have code under the new
    // alias.
    EXPECT_FALSE(calc->code.empty());
}

TEST(ClosingTables, FreeingASlotRemovesAllItsFieldsAndTheirUsers) {
    TableModel t;
    t.open("M.DBF", table({{"CUST", 'N', 4}}, {{"1"}}));
    const int c = t.open("CUST.DBF", table({{"NUM", 'N', 4}, {"NICK", 'C', 5}}, {{"1", "kim"}}));
    // NICK is named without its alias, so the calculation has to be found through the field it
    // uses, not through the text "CUST->".
    FieldEntry* onNick = t.calc("SHOUT", "UPPER(NICK)", 0);
    FieldEntry* onMaster = t.calc("NEXT", "CUST+1");
    CKzComposite& m = t.model;
    m.CloseTable(c, true);
    EXPECT_EQ(m.Slot(c), nullptr);
    EXPECT_EQ(t.entry("NICK"), nullptr);
    // The entry may be gone, so only its address is compared.
    EXPECT_FALSE(listed(m, onNick));
    EXPECT_TRUE(listed(m, onMaster));
    EXPECT_NE(t.entry("CUST"), nullptr);
}

// A is reached through VA, which is the sort field, B is a group field itself, and C is the source
// of the pre-processed total TC. Nothing rests on D, so it may change freely.
TEST(FieldInUse, SortGroupQueryAndPreprocessedTotalsThroughCalculations) {
    TableModel t;
    t.open("M.DBF", table({{"A", 'N', 4}, {"B", 'N', 4}, {"C", 'N', 4}, {"D", 'N', 4}, {"E", 'N', 4}}));
    CKzComposite& m = t.model;
    for (auto& f : m.fields) f->fieldFlags |= kFfUsed;
    FieldEntry* viaA = t.calc("VA", "A+1");
    t.host.order.sortFields[0] = t.index("VA");
    t.host.order.groups[0].field = t.index("B");
    t.total("TC", "C", 255, true);
    (void)viaA;
    struct {
        const char* field;
        bool inUse;
    } cases[] = {{"A", true}, {"B", true}, {"C", true}, {"D", false}};
    for (const auto& c : cases) {
        // Reset for each case, because otherwise a value left by A would make D look as if it had
        // changed the totals.
        m.engine.preTotalsChanged = 0;
        EXPECT_EQ(m.IsFieldInUse(*t.entry(c.field)), c.inUse) << c.field;
        EXPECT_EQ(m.engine.preTotalsChanged != 0, c.inUse) << c.field;
    }
    // A field the report does not use breaks nothing, whatever rests on it.
    t.entry("A")->fieldFlags &= ~static_cast<std::uint32_t>(kFfUsed);
    EXPECT_FALSE(m.IsFieldInUse(*t.entry("A")));
    // Following the users of a field sets working marks, and a plain question must not leave them
    // on the entries.
    for (auto& f : m.fields) EXPECT_FALSE(f->fieldFlags & (kFfWorkMark | kFfMarked));
}

}  // namespace
}  // namespace kz
