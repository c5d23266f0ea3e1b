// The record model's field list, value buffers and layout order.
#include <gtest/gtest.h>

#include <filesystem>

#include <cstring>

#include "services/calendar.h"
#include "model/composite.h"

namespace kz {
namespace {

// A document that records what the model tells it.
struct TestHost : ModelHost {
    std::int32_t stride = 254 * 8;
    std::vector<ObjectHead*> objects;  // the report's other objects
    bool componentsOpen = false;
    int chartData = 0;
    std::vector<int> askedCharts;
    DependentsList shown;
    std::vector<int> fatalErrors;
    void fatalErrorBox(int number, int) override { fatalErrors.push_back(number); }
    std::int32_t rowStride() const override { return stride; }
    void layoutObjects(std::vector<ObjectHead*>& out) override {
        out.insert(out.end(), objects.begin(), objects.end());
    }
    bool chartAnchoredBottom(const ObjectHead&) override { return true; }
    bool passFilePositions(bool) override { return componentsOpen; }
    void addChartRecordData(int) override { ++chartData; }
    std::vector<std::string> chartsUsingFields(const std::vector<int>& fields) override {
        askedCharts = fields;
        return {"Sales chart"};
    }
    void showDependents(const DependentsList& list) override { shown = list; }
};

// The expression language as the model's field-mark code meets it.
struct TestLanguage : ExpressionServices {
    FieldEntry* userOfField2 = nullptr;
    std::vector<std::pair<int, std::string>> renamed;
    int marksCleared = 0;
    // Index 2 is the only one that can have a user, so a test that needs this answer must add the
    // field in question as the third entry of its list.
    FieldEntry* findFieldUser(CKzComposite&, int i) override { return i == 2 ? userOfField2 : nullptr; }
    void renameInExpressions(CKzComposite&, int i, const std::string& to) override { renamed.push_back({i, to}); }
    // Delta is reported only when no function is excluded; a call that names a function gets an
    // empty list.
    std::vector<std::string> markedFunctionNames(CKzComposite&, int excluded) override {
        return excluded != kNoFunction ? std::vector<std::string>{} : std::vector<std::string>{"Delta"};
    }
    void clearFunctionMarks(CKzComposite&) override { ++marksCleared; }
};

struct TestDeletions : FieldDeletionHandler {
    std::vector<int> told;
    void fieldDeleted(int i) override { told.push_back(i); }
};

// Each entry goes to the end of the list, so calls in a row on a new model give indexes 0, 1, 2
// and so on. The tests rely on this when they set source, link and scope indexes by number.
FieldEntry* add(CKzComposite& m, const char* name, std::uint32_t flags = 0, std::uint8_t slot = 0) {
    FieldEntry* e = m.AddFieldEntry();
    e->name = name;
    e->fieldFlags = flags;
    e->tableSlot = slot;
    return e;
}

TEST(FieldList, LookupsAndEmptyList) {
    CKzComposite m;
    EXPECT_EQ(m.fieldCount(), 0u);
    EXPECT_EQ(m.GetFieldEntry(0), nullptr);
    EXPECT_EQ(m.GetFieldIndex(nullptr), -1);
    // a is never added to the list, so looking it up must give -1, with or without the index
    // array.
    FieldEntry a, *b = add(m, "B"), *c = add(m, "C");
    EXPECT_EQ(m.GetFieldIndex(&a), -1);
    EXPECT_EQ(m.GetFieldIndex(c), 1);
    EXPECT_EQ(m.GetFieldEntry(2), nullptr);
    EXPECT_EQ(m.GetFieldEntry(-1), nullptr);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(b->objectFlags, 128u);
    // With the index array of a pass, and after the list changed under it.
    m.BuildFieldIndexArray();
    EXPECT_EQ(m.GetFieldIndex(c), 1);
    EXPECT_EQ(m.GetFieldIndex(&a), -1);
    EXPECT_EQ(m.GetFieldEntry(2), nullptr);
    // The list changes while the index array is still in use. C moves from 1 to 0 and D takes 1,
    // and the lookups must follow both changes rather than answer from the old array.
    m.DeleteFieldEntry(b, 1);
    EXPECT_EQ(m.GetFieldIndex(c), 0);
    FieldEntry* d = add(m, "D");
    EXPECT_EQ(m.GetFieldIndex(d), 1);
    m.FreeFieldIndexArray();
    EXPECT_EQ(m.GetFieldIndex(d), 1);
}

// A long list: every entry keeps its own position, also after deletions in
// the middle, and an entry of no list is never taken for one at its old place.
TEST(FieldList, ManyEntriesKeepTheirPositions) {
    CKzComposite m;
    std::vector<FieldEntry*> added;
    for (int i = 0; i < 20000; ++i) added.push_back(m.AddFieldEntry());
    ASSERT_EQ(m.fieldCount(), 20000u);
    for (int i : {0, 9999, 19999}) EXPECT_EQ(m.GetFieldIndex(added[static_cast<std::size_t>(i)]), i);
    // Deleting 5000 and then 0 moves the entries between them down by one and those behind both by
    // two: 5001 ends at 4999 and 19999 at 19997.
    m.DeleteFieldEntry(added[5000], 2);
    m.DeleteFieldEntry(added[0], 2);
    EXPECT_EQ(m.GetFieldIndex(added[1]), 0);
    EXPECT_EQ(m.GetFieldIndex(added[5001]), 4999);
    EXPECT_EQ(m.GetFieldIndex(added[19999]), 19997);
    EXPECT_EQ(m.GetFieldEntry(4999), added[5001]);
    FieldEntry stray;
    // 7 is a position that exists in the list, so the lookup has to check that the entry found
    // there is the one asked for.
    stray.listIndex = 7;
    EXPECT_EQ(m.GetFieldIndex(&stray), -1);
    EXPECT_EQ(added[4999]->next, added[5001]);
}

TEST(FieldList, DeletingRenumbersStoredIndexes) {
    CKzComposite m;
    add(m, "A");
    FieldEntry* b = add(m, "B");
    FieldEntry* c = add(m, "C");
    FieldEntry* dupOfC = add(m, "C", kFfDuplicate);
    // The indexes start as A 0, B 1 and C 2, so a stored 2 means C. When B goes, it must become 1
    // to go on pointing at C, while a stored 0 stays.
    dupOfC->sourceIndex = 2;
    FieldEntry* dupOfA = add(m, "A", kFfDuplicate);
    dupOfA->sourceIndex = 0;
    FieldEntry* sumOfC = add(m, "SUMC");  // a total follows its field
    sumOfC->kindFlags |= kKfTotal;
    sumOfC->sourceIndex = 2;
    m.tables[1] = std::make_unique<TableSlot>();
    m.tables[1]->linkField = 2;
    m.tables[2] = std::make_unique<TableSlot>();
    m.tables[2]->linkField = 1;  // equal to the deleted index: stays (dependants go first)
    // The scope fields are treated differently from the table link: the low one names the deleted
    // entry and is reset to -1, and the high one follows C from 2 to 1.
    m.scopeLowField = 1;
    m.scopeHighField = 2;
    TestDeletions deletions;
    m.fieldDeletionHandler = &deletions;
    // The result is the number of entries left, here 5 of 6. The handler is told the index the
    // entry had before it was removed.
    EXPECT_EQ(m.DeleteFieldEntry(b, 1), 5u);
    EXPECT_EQ(m.tables[1]->linkField, 1);
    EXPECT_EQ(m.tables[2]->linkField, 1);
    EXPECT_EQ(dupOfC->sourceIndex, 1);
    EXPECT_EQ(dupOfA->sourceIndex, 0);
    EXPECT_EQ(sumOfC->sourceIndex, 1);
    EXPECT_EQ(m.scopeLowField, -1);
    EXPECT_EQ(m.scopeHighField, 1);
    EXPECT_EQ(deletions.told, std::vector<int>{1});
    EXPECT_EQ(m.GetFieldEntry(0)->next, c);
    // Option 2 renumbers nothing; an entry not in the list changes nothing
    // and is reported as the internal fault it is.
    m.DeleteFieldEntry(m.GetFieldEntry(0), 2);
    EXPECT_EQ(m.tables[1]->linkField, 1);
    TestHost host;
    m.host = &host;
    FieldEntry stray;
    EXPECT_EQ(m.DeleteFieldEntry(&stray, 1), 4u);
    EXPECT_EQ(host.fatalErrors, std::vector<int>{2818});
}

TEST(FieldList, DuplicatesAndMarks) {
    CKzComposite m;
    FieldEntry* a = add(m, "AMOUNT", kFfNumeric | kFfUsed | kFfMarked);
    // The duplicate takes over the kind of the field but not its used and marked flags, so neither
    // state carries over to the copy.
    FieldEntry* d1 = m.DuplicateFieldEntry(*a);
    FieldEntry* d2 = m.DuplicateFieldEntry(*d1);
    EXPECT_EQ(d1->fieldFlags, kFfNumeric | kFfDuplicate);
    // d2 points at d1, not at a, so the new name TOTAL has to reach it through the other
    // duplicate.
    EXPECT_EQ(d2->sourceIndex, 1);
    a->name = "TOTAL";
    m.RefreshDuplicateNames();
    EXPECT_EQ(d2->name, "TOTAL");
    d1->fieldFlags |= kFfMarked;
    m.engine.countAllMarked = 0;
    EXPECT_EQ(m.CountMarkedFields(), 1u);  // duplicates do not count
    // Now d1 alone is marked and a has only the work mark. The purge removes d1, keeps a and d2,
    // and clears both kinds of mark on a.
    a->fieldFlags &= ~kFfMarked;
    a->fieldFlags |= kFfWorkMark;
    m.PurgeMarkedFields();
    EXPECT_EQ(m.fieldCount(), 2u);
    EXPECT_EQ(m.GetFieldEntry(0), a);
    EXPECT_EQ(a->fieldFlags & (kFfMarked | kFfWorkMark), 0u);
}

TEST(ValueBuffers, SizesEmptyValuesAndPreviousHalves) {
    CKzComposite m;
    FieldEntry* n = add(m, "N", kFfNumeric | kFfUsed);
    FieldEntry* l = add(m, "L", kFfLogical | kFfUsed);
    FieldEntry* d = add(m, "D", kFfDate | kFfUsed | kFfKeepPrevious);
    FieldEntry* c = add(m, "C", kFfUsed);
    c->width = 10;
    c->displayWidth = 4;  // shown narrower than stored: the buffer holds the stored text
    FieldEntry* calc = add(m, "X", kFfCalculation | kFfUserDefined | kFfUsed, kClassAfterTables);
    FieldEntry* unused = add(m, "U", kFfNumeric);
    EXPECT_EQ(m.GetFieldBufferSize(*n), 16u);  // the double and the exact integer behind it
    EXPECT_EQ(m.GetFieldBufferSize(*l), 2u);
    // Each half of a date takes 12 bytes, and keeping the previous value doubles that to 24, which
    // puts the previous date at offset 12. Text takes its stored width of 10 and one byte for the
    // terminator.
    EXPECT_EQ(m.GetFieldBufferSize(*d), 24u);
    EXPECT_EQ(m.GetFieldBufferSize(*c), 11u);
    EXPECT_EQ(m.GetFieldBufferSize(*calc), 255u);
    ASSERT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
    EXPECT_TRUE(isBlankNumber(n->numberValue()));
    EXPECT_EQ(d->dayValue(), kBlankDate);
    EXPECT_EQ(c->value[0], 0);
    EXPECT_EQ(unused->value, nullptr);
    // Keeping the previous value moves the current half and its state bits.
    std::int32_t day = kDay2000;
    std::memcpy(d->value, &day, 4);
    d->valueState = kVsBlank;
    m.KeepPreviousValue(*d);
    std::int32_t prev;
    std::memcpy(&prev, d->value + 12, 4);
    EXPECT_EQ(prev, kDay2000);
    EXPECT_EQ(d->valueState, kVsBlank | kVsPrevBlank);
    // Emptying a value empties its previous value too, and tells no chart.
    TestHost host;
    m.host = &host;
    m.run.passNumber = 3;
    m.run.runPass = 1;
    // The pass, run and use flag are set so that this field does feed a chart. The zero after
    // emptying then shows that emptying stays silent, and the one after KeepPreviousValue shows
    // that the setup works.
    d->useFlags |= 0x10000;
    m.SetFieldValueEmpty(*d);
    std::memcpy(&prev, d->value + 12, 4);
    EXPECT_EQ(prev, kBlankDate);
    EXPECT_EQ(host.chartData, 0);
    m.KeepPreviousValue(*d);
    EXPECT_EQ(host.chartData, 1);
    m.EndRecordAccess();
    EXPECT_EQ(n->value, nullptr);
}

TEST(ValueBuffers, UsedDuplicateSharesItsSourceAndMakesItUsed) {
    CKzComposite m;
    FieldEntry* src = add(m, "N", kFfNumeric);
    // Only the duplicate is used. Preparing the access has to mark its source as used as well,
    // since both entries point to one buffer.
    FieldEntry* dup = add(m, "N", kFfNumeric | kFfDuplicate | kFfUsed);
    dup->sourceIndex = 0;
    ASSERT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
    EXPECT_TRUE(src->fieldFlags & kFfUsed);
    ASSERT_NE(src->value, nullptr);
    EXPECT_EQ(dup->value, src->value);
}

TEST(ValueBuffers, MemoHeaders) {
    CKzComposite m;
    FieldEntry* memo = add(m, "M", kFfMemo | kFfUsed | kFfKeepPrevious);
    ASSERT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
    MemoValueHeader* h = memoHeaderOf(memo->value);
    EXPECT_TRUE(h->memoFlags & kMemoMustRead);
    EXPECT_NE(h->attributes, nullptr);
    ASSERT_NE(memo->previous, nullptr);
    // With the keep-previous flag, secondHalf is the distance in bytes from the current value to
    // the previous one. It is 0 in the previous half, since no further half follows.
    EXPECT_EQ(memo->value + h->secondHalf, memo->previous);
    h->readOffset = 640;
    h->memoStart = 640;
    m.KeepPreviousValue(*memo);
    MemoValueHeader* p = memoHeaderOf(memo->previous);
    EXPECT_EQ(p->memoStart, 640);
    EXPECT_NE(p->attributes, h->attributes);  // each half keeps its own
    EXPECT_EQ(p->secondHalf, 0);
    m.EndRecordAccess();

    // A memo whose previous value the run needs gets a block of its own,
    // with its own attribute array; a text-file block's previous value has
    // no start yet.
    FieldEntry* needed = add(m, "P", kFfMemo | kFfUsed);
    // A non-zero auxWord asks for a previous value without kFfKeepPrevious. That value is a
    // separate block, so secondHalf stays 0 and the previous pointer leads to it.
    needed->auxWord = 1;
    FieldEntry* block = add(m, "B", kFfMemo | kFfUsed, kClassTextFile);
    block->kindFlags = kKfTextBlock;
    block->blockStart = 100;
    block->blockEnd = 200;
    block->auxWord = 1;
    ASSERT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
    ASSERT_NE(needed->previous, nullptr);
    const MemoValueHeader* np = memoHeaderOf(needed->previous);
    EXPECT_NE(np->attributes, nullptr);
    EXPECT_NE(np->attributes, memoHeaderOf(needed->value)->attributes);
    EXPECT_EQ(memoHeaderOf(needed->value)->secondHalf, 0);
    ASSERT_NE(block->previous, nullptr);
    EXPECT_EQ(memoHeaderOf(block->value)->memoStart, 100);
    EXPECT_EQ(memoHeaderOf(block->previous)->memoStart, -1);
    EXPECT_EQ(memoHeaderOf(block->previous)->memoEnd, 200);
    m.EndRecordAccess();
    EXPECT_EQ(needed->previous, nullptr);
}

TEST(LayoutOrder, ReadingOrderByPositionKey) {
    CKzComposite m;
    TestHost host;
    // The stride is wider than the columns used here, so rows decide first. L, R and the text
    // object have bottom 2 and are then ordered by column, 10 before 50. T counts as row 1 and
    // comes first in spite of its column 90.
    host.stride = 1000;
    m.host = &host;
    FieldEntry* right = add(m, "R");
    right->rect = {50, 0, 60, 2};
    FieldEntry* left = add(m, "L");
    left->rect = {10, 0, 20, 2};
    FieldEntry* top = add(m, "T");
    top->rect = {90, 1, 95, 0};  // bottom 0: keyed by its top
    FieldEntry* hidden = add(m, "H");
    hidden->objectFlags |= 0x04;
    FieldEntry* block = add(m, "B");
    block->kindFlags = kKfTextBlock;
    ObjectHead text;  // a text object on the same place as "left"
    text.rect = {10, 0, 20, 2};
    ObjectHead chart;
    chart.objectFlags = 0x400;
    chart.rect = {0, 0, 5, 3};
    chart.keyLift = 2;
    host.objects = {&text, &chart};
    m.SortObjectsByPosition(true);
    std::vector<ObjectHead*> order;
    for (ObjectHead* o = m.orderHead; o; o = o->orderNext) order.push_back(o);
    // L and the text object have the same place, and the field comes ahead of the host's object. H
    // and the text block B are left out.
    EXPECT_EQ(order, (std::vector<ObjectHead*>{top, left, &text, right, &chart}));
    EXPECT_EQ(m.orderTail, &chart);
    EXPECT_EQ(chart.orderPrev, right);
    // The order was copied to a vector because unlinking changes the links being followed.
    // Emptying the list also takes out text and chart, which are local to this test.
    for (ObjectHead* o : order) m.UnlinkObjectFromOrder(o);
    EXPECT_EQ(m.orderHead, nullptr);
    EXPECT_EQ(m.orderTail, nullptr);
}

TEST(RecordModel, SpaceDotHelpersUseTheModelsCharacter) {
    CKzComposite m;
    // The literal is split after the first \xB7 because a hexadecimal escape takes in all hex
    // digits that follow, and the B would be read as part of the number.
    char text[] =
        "A\xB7"
        "B\xB7 ";
    // The trailing space and dot are both cut, leaving 3 of 5 characters, but the dot inside the
    // text counts. The text itself is not changed by this call.
    EXPECT_EQ(m.TrimmedLength(text), 3u);
    m.ReplaceSpaceDots(text);
    EXPECT_STREQ(text, "A B  ");
    m.compare.spaceDotChar = '_';
    char other[] = "x_y__";
    EXPECT_EQ(m.TrimRight(other), 3u);
}

}  // namespace
}  // namespace kz

namespace kz {
namespace {

TEST(RunPosition, SaveReadAheadRestore) {
    CKzComposite m;
    m.run.recordCacheWanted = 1;
    m.tables[0] = std::make_unique<TableSlot>();
    TableSlot& t = *m.tables[0];
    FieldEntry* n = add(m, "N", kFfNumeric | kFfUsed);
    FieldEntry* memo = add(m, "M", kFfMemo | kFfUsed);
    TestHost host;
    host.componentsOpen = true;  // the pass keeps a components file: no record cache needed
    m.host = &host;
    ASSERT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
    auto setN = [&](double v) { std::memcpy(n->value, &v, 8); };
    t.recordNumber = 5;
    setN(1.5);
    memoHeaderOf(memo->value)->memoStart = 1024;
    m.run.deliveredRecords = 7;
    ASSERT_EQ(m.SaveRunPosition(), EngineError::Ok);
    // One position can be held at a time. A second save before the restore is refused, so the
    // first one, with record 5 and value 1.5, is not overwritten.
    EXPECT_EQ(m.SaveRunPosition(), EngineError::CacheSaveTwice);
    t.recordNumber = 8;  // the look-ahead reads on
    setN(9.0);
    memoHeaderOf(memo->value)->memoStart = 4096;
    m.run.deliveredRecords = 11;
    // The restore brings back the record number, the field buffer, the memo header and the count
    // of delivered records together; otherwise the run would go on with record 5 and the values of
    // record 8.
    ASSERT_EQ(m.RestoreRunPosition(), EngineError::Ok);
    EXPECT_EQ(t.recordNumber, 5u);
    EXPECT_EQ(n->numberValue(), 1.5);
    EXPECT_EQ(memoHeaderOf(memo->value)->memoStart, 1024);
    EXPECT_EQ(m.run.deliveredRecords, 7u);
    EXPECT_EQ(m.RestoreRunPosition(), EngineError::CacheRestore);
    EXPECT_EQ(m.SaveRunPosition(), EngineError::Ok);  // saving again after a restore works
    m.RestoreRunPosition();

    host.componentsOpen = false;  // without one, a record cache file is made in the private work folder
    ASSERT_EQ(m.SaveRunPosition(), EngineError::Ok);
    EXPECT_TRUE(m.run.recordCacheFile.isOpen());
    const std::string cache = m.run.recordCacheName;
    EXPECT_TRUE(std::filesystem::exists(cache));
    EXPECT_EQ(m.RestoreRunPosition(), EngineError::Ok);
    m.EndRecordAccess();
    EXPECT_EQ(n->saveArea, nullptr);
    // The end of the pass removes the record cache; the next pass makes another.
    EXPECT_FALSE(std::filesystem::exists(cache));
    ASSERT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
    ASSERT_EQ(m.SaveRunPosition(), EngineError::Ok);
    const std::string next = m.run.recordCacheName;
    EXPECT_TRUE(std::filesystem::exists(next));
    m.RestoreRunPosition();
    m.run.removeRecordCache();
    EXPECT_FALSE(std::filesystem::exists(next));
}

TEST(FieldMarks, LinkFieldsCascadeOrStop) {
    CKzComposite m;
    FieldEntry* link = add(m, "CUSTNO", kFfLinkField | kFfUsed, 0);
    add(m, "OTHER", kFfUsed, 0);
    FieldEntry* related = add(m, "NAME", kFfUsed, 1);
    FieldEntry* dup = add(m, "CUSTNO", kFfDuplicate, 0);
    dup->sourceIndex = 0;
    FieldEntry* calc = add(m, "UP", kFfCalculation | kFfUserDefined, kClassAfterTables);
    m.tables[1] = std::make_unique<TableSlot>();
    m.tables[1]->linkField = 0;
    // The calculation refers to the related table's NAME.
    auto language = std::make_unique<TestLanguage>();
    language->userOfField2 = calc;
    m.setExpressions(std::move(language));
    link->fieldFlags |= kFfWorkMark;
    EXPECT_EQ(m.MarkDependentFieldsCheckLinks(), EngineError::LinkFieldDelete);
    EXPECT_EQ(m.engine.blockingLinkField, link);
    EXPECT_EQ(m.GetEngineErrorText(EngineError::LinkFieldDelete), "Cannot delete linking field 'CUSTNO'");
    m.ClearFieldMarks();
    link->fieldFlags |= kFfWorkMark;
    EXPECT_EQ(m.MarkDependentFieldsAndTables(true), EngineError::Ok);
    // The marks spread from CUSTNO to its duplicate, to NAME in the table it links, and from NAME
    // to the calculation UP. OTHER depends on none of them and stays unmarked.
    for (FieldEntry* e : {link, related, dup, calc}) EXPECT_TRUE(e->fieldFlags & kFfMarked) << e->name;
    EXPECT_FALSE(m.GetFieldEntry(1)->fieldFlags & kFfMarked);
}

TEST(FieldNames, DuplicateNamesAcrossTablesAreQualified) {
    CKzComposite m;
    m.tables[0] = std::make_unique<TableSlot>();
    m.tables[0]->alias = "CUST";
    add(m, "NAME", kFfUsed, 0);
    add(m, "DATE", kFfUsed, 0);
    auto owned = std::make_unique<TestLanguage>();
    // The reference is taken before the move, since owned is empty after it; the object itself
    // then belongs to the model.
    TestLanguage& language = *owned;
    m.setExpressions(std::move(owned));
    const auto& renamed = language.renamed;
    m.QualifyDuplicateFieldNames(0);  // only the master table: nothing to qualify
    EXPECT_TRUE(renamed.empty());
    m.tables[1] = std::make_unique<TableSlot>();
    m.tables[1]->alias = "ORD";
    // NAME and name clash because case does not matter. The references to the field of the earlier
    // table, index 0, are rewritten with its alias; DATE has no namesake and is left alone.
    add(m, "name", kFfUsed, 1);
    m.QualifyDuplicateFieldNames(1);
    EXPECT_EQ(renamed, (std::vector<std::pair<int, std::string>>{{0, "CUST->NAME"}}));
}

}  // namespace
}  // namespace kz

namespace kz {
namespace {

TEST(FieldMarks, DependantsListSortedByNameWithKindsAndCharts) {
    CKzComposite m;
    m.engine.countAllMarked = 0;
    add(m, "zeta", kFfUsed | kFfMarked);                                               // a used data field
    add(m, "Alpha", kFfCalculation | kFfUserDefined | kFfMarked)->useFlags = 0x10000;  // feeds a chart
    add(m, "unused", kFfMarked);                                                       // not counted
    add(m, "dup", kFfUsed | kFfMarked | kFfDuplicate);                                 // never counted
    add(m, "beta", kFfUserDefined | kFfMarked)->kindFlags = kKfTotal;
    add(m, "gamma", kFfUsed);  // not marked
    auto owned = std::make_unique<TestLanguage>();
    TestLanguage& language = *owned;
    m.setExpressions(std::move(owned));
    TestHost host;
    m.host = &host;
    const std::string& heading = host.shown.heading;
    const std::vector<std::string>& lines = host.shown.lines;
    const std::vector<std::string>& charts = host.shown.chartTitles;
    EXPECT_EQ(m.ShowFieldDependents("the table is closed"), 1);
    EXPECT_EQ(heading,
              "WARNING: The following will be removed when the table is closed"
              "  The indicated charts will require corrections.");
    // Sorting ignores case: by character code Delta would come before beta. The parentheses mark
    // entries that are not plain data, and the marked fields that do not count are missing.
    EXPECT_EQ(lines, (std::vector<std::string>{"Alpha() / Calculation", "beta() / Total", "Delta() / User Function",
                                               "zeta / Data"}));
    EXPECT_EQ(host.askedCharts, std::vector<int>{1});
    EXPECT_EQ(charts, std::vector<std::string>{"Sales chart"});

    // The users of a field leave out the field itself; no chart is touched then.
    m.GetFieldEntry(1)->useFlags = 0;
    EXPECT_EQ(m.ShowFieldUsers("zeta", m.GetFieldEntry(0), kNoFunction), 1);
    EXPECT_EQ(heading, "The following use 'zeta' and will have to be edited");
    EXPECT_EQ(lines, (std::vector<std::string>{"Alpha() / Calculation", "beta() / Total", "Delta() / User Function"}));
    EXPECT_TRUE(charts.empty());

    // While a function's definition is edited, its own list is read instead.
    FieldEntry arg;
    arg.name = "ARG";
    arg.fieldFlags = kFfUserDefined | kFfMarked;
    m.definitionList = &arg;
    const int function = 7;
    // Naming a function also keeps Delta out, because the test language reports no names then, so
    // ARG is the only line.
    EXPECT_EQ(m.ShowFieldUsers("ARG", nullptr, function), 1);
    EXPECT_EQ(lines, std::vector<std::string>{"ARG / Data"});
    // With true only the definition list is cleared, and zeta keeps its mark until the plain call.
    // Both calls clear the function marks, which gives the count of 2.
    m.ClearFieldMarks(true);
    EXPECT_EQ(arg.fieldFlags, kFfUserDefined);
    EXPECT_TRUE(m.GetFieldEntry(0)->fieldFlags & kFfMarked);
    m.ClearFieldMarks();
    EXPECT_FALSE(m.GetFieldEntry(0)->fieldFlags & kFfMarked);
    EXPECT_EQ(language.marksCleared, 2);
    // arg is destroyed before the model, so the model must not keep its address.
    m.definitionList = nullptr;
}

}  // namespace
}  // namespace kz
