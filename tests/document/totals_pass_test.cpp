// The pre-processed totals file: the levels' keys from the sort order, the
// blocks written at breaks and read back, the groups sorted by their
// totals into the totals index, the rule checked before any file is
// written, and when an earlier file may be used again.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "document/totals_pass.h"
#include "model/composite.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

struct OrderHost : ModelHost {
    ReportOrder order;
    ReportOrder reportOrder() const override { return order; }
};

// REGION (C 4), the group field; AMOUNT (N); REGSM, a pre-processed sum of
// AMOUNT at group 0; ALLSM, one at the report level.
struct Totals : ::testing::Test {
    CKzComposite model;
    OrderHost host;
    int region = 0, amount = 1, regsm = 2, allsm = 3;
    void SetUp() override {
        model.host = &host;
        model.tables[0] = std::make_unique<TableSlot>();
        add("REGION", 0, 0);
        add("AMOUNT", 0, kFfNumeric);
        total("REGSM", 0);
        total("ALLSM", 255);
        host.order.groups[0].field = region;
    }
    FieldEntry* add(const char* name, int table, std::uint32_t type) {
        FieldEntry* e = model.AddFieldEntry();
        e->name = name;
        e->tableSlot = static_cast<std::uint8_t>(table);
        e->fieldFlags = type;
        e->width = 4;
        return e;
    }
    void total(const char* name, int level) {
        FieldEntry* t = add(name, 255, kFfNumeric | kFfUserDefined);
        t->kindFlags = kKfTotal | kKfPreTotal;
        t->totalLevel = static_cast<std::uint8_t>(level);
        t->evalLevel = 253;
        t->sourceIndex = amount;
    }
    FieldEntry& f(int i) { return *model.GetFieldEntry(i); }
    // Value and previous-value buffers of an entry (the previous value is
    // what a block holds).
    void buffers(int i) {
        FieldEntry& e = f(i);
        const std::size_t n = model.GetFieldValueSize(e);
        e.valueStore.reset(new std::uint8_t[2 * n]());
        e.value = e.valueStore.get();
        e.previous = e.value + n;
    }
    void setPrevious(int i, const std::string& text) {
        std::strcpy(reinterpret_cast<char*>(f(i).previous), text.c_str());
    }
    void setPrevious(int i, double v) { std::memcpy(f(i).previous, &v, 8); }
};

TEST_F(Totals, SortKeysOfTheLevels) {
    // The group total descending, then the group field ascending: one
    // level with the total and the group key once.
    host.order.sortFields = {regsm, region, -1, -1, -1, -1, -1, -1};
    host.order.sortDirections[0] = 0;
    ASSERT_EQ(model.SetupTotalsLevels(true), EngineError::Ok);
    const auto& l = model.totals.levels;
    EXPECT_EQ(l[1].sortField, &f(regsm));
    EXPECT_EQ(l[1].sortDirection, 0);
    EXPECT_EQ(l[1].groupKeyField, &f(region));
    EXPECT_EQ(l[1].groupDirection, 1);
    EXPECT_EQ(l[1].levelFlags & 1, 0);
    EXPECT_EQ(l[2].sortField, &f(region));  // no further key
    EXPECT_EQ(l[2].groupKeyField, nullptr);
    EXPECT_EQ(model.totals.groupLevel[0], 1);

    // Sorted by the report-level total only: no group key anywhere.
    host.order.sortFields = {allsm, -1, -1, -1, -1, -1, -1, -1};
    ASSERT_EQ(model.SetupTotalsLevels(true), EngineError::Ok);
    for (const TotalsLevel& level : model.totals.levels) EXPECT_EQ(level.groupKeyField, nullptr);
    EXPECT_EQ(model.totals.groupLevel[0], 2);  // the first level without a sort field

    // Without the totals sort the groups take levels 1, 2...
    ASSERT_EQ(model.SetupTotalsLevels(false), EngineError::Ok);
    EXPECT_EQ(model.totals.groupLevel[0], 1);
}

TEST_F(Totals, GroupsSortedByTheirTotalsThroughTheIndex) {
    // Four groups written as a pass writes them: the report block reserved
    // first, the group blocks appended with their record ranges.
    host.order.sortFields = {regsm, region, -1, -1, -1, -1, -1, -1};
    host.order.sortDirections[0] = 0;
    model.sortByTotals = true;
    ASSERT_EQ(model.SetupTotalsLevels(true), EngineError::Ok);
    for (int i : {region, regsm, allsm}) buffers(i);
    model.totals.levels[1].totals.push_back({&f(regsm), 0});
    model.totals.levels[0].totals.push_back({&f(allsm), 0});
    model.ComputeTotalsBlockSizes();
    ASSERT_EQ(model.totals.topLevel, 1);
    test::TempDir dir;
    model.totals.fileName = (dir / "T.TOT").string();
    test::writeFile(model.totals.fileName, "");
    ASSERT_TRUE(model.totals.file.openReadWrite(model.totals.fileName));
    ASSERT_EQ(model.ReserveTotalsBlock(0), EngineError::Ok);
    model.totals.levels[1].blockPosition = -1;
    const struct {
        const char* region;
        double total;
        std::uint32_t records;
    } groups[] = {{"EAST", 30, 3}, {"NORD", 50, 2}, {"WEST", 30, 4}, {"ALPS", 10, 1}};
    std::uint32_t delivered = 0;
    model.totals.passComplete = false;
    std::vector<std::int64_t> positions;
    for (const auto& g : groups) {
        setPrevious(region, g.region);
        setPrevious(regsm, g.total);
        delivered += g.records;
        model.run.deliveredRecords = delivered + 1;  // the first record of the next group read
        positions.push_back(model.totals.file.position());
        ASSERT_EQ(model.WriteTotalsBlock(1), EngineError::Ok);
    }
    setPrevious(allsm, 120.0);
    ASSERT_TRUE(model.totals.file.seek(0));
    ASSERT_EQ(model.WriteTotalsBlock(0), EngineError::Ok);

    ASSERT_EQ(doc::SortTotalsFile(model, doc::noTotalsPassHooks()), EngineError::Ok);
    ASSERT_FALSE(model.totals.indexPath.empty());
    // The largest total first; equal totals by the group field. The first
    // entry starts with the report block, which no later group changes.
    const std::string index = test::readFile(model.totals.indexPath);
    std::vector<std::int64_t> order;
    for (std::size_t i = 0; i + 4 <= index.size(); i += 4) {
        std::uint32_t p;
        std::memcpy(&p, index.data() + i, 4);
        order.push_back(p);
    }
    EXPECT_EQ(order, (std::vector<std::int64_t>{0, positions[1], positions[0], positions[2], positions[3]}));

    // The reader follows the index: each group's record range.
    buffers(regsm);
    buffers(allsm);
    ASSERT_EQ(model.OpenComponentsFile(""), EngineError::Ok);
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    std::int32_t first = 0, count = 0;
    while (model.ReadNextPreprocessedRecord(first, count) == EngineError::Ok) ranges.emplace_back(first, count);
    EXPECT_EQ(ranges, (std::vector<std::pair<std::int32_t, std::int32_t>>{{3, 2}, {0, 3}, {5, 4}, {9, 1}}));
    model.CloseRunFiles(true);
    std::filesystem::remove(model.totals.indexPath);
}

TEST_F(Totals, RulesBeforeAnyFile) {
    f(regsm).fieldFlags |= kFfUsed;
    f(regsm).totalLevel = 2;  // a group without a field
    bool mustSort = true;
    EXPECT_EQ(doc::RunTotalsPass(model, doc::noTotalsPassHooks(), mustSort), EngineError::PreTotalUnassigned);
    EXPECT_FALSE(mustSort);
    EXPECT_TRUE(model.totals.fileName.empty());
}

TEST_F(Totals, AnEarlierFileIsUsedOnlyWhileTheTablesAreAsTheyWere) {
    test::TempDir dir;
    const auto table = dir / "M.DBF";
    test::writeFile(table, "1234");
    model.Slot(0)->path = table.string();
    model.Slot(0)->recordCount = 4;
    model.totals.fileName = (dir / "X.TOT").string();
    test::writeFile(model.totals.fileName, "x");
    model.totals.stamps = model.TableStamps();
    model.totals.basis = model.TotalsBasis();
    EXPECT_TRUE(model.TotalsFileIsCurrent());
    model.Slot(0)->recordCount = 5;  // more records
    EXPECT_FALSE(model.TotalsFileIsCurrent());
    model.Slot(0)->recordCount = 4;
    test::writeFile(table, "12345");  // another size
    EXPECT_FALSE(model.TotalsFileIsCurrent());
    model.totals.stamps = model.TableStamps();
    std::filesystem::remove(model.totals.fileName);  // the file vanished: computed again
    EXPECT_FALSE(model.TotalsFileIsCurrent());
    test::writeFile(model.totals.fileName, "x");
    model.engine.preTotalsChanged = 1;  // something the totals rest on changed
    EXPECT_FALSE(model.TotalsFileIsCurrent());

    // The relations, the master's index and scope and the query the totals
    // were made under: a change to any of them, flagged or not, makes the
    // file stale.
    model.engine.preTotalsChanged = 0;
    model.scope.lowKey.assign(8, 0);
    model.scope.highKey.assign(8, 0);
    const std::function<void()> changes[] = {
        [&] { model.Slot(0)->indexPath = (dir / "M.NDX").string(); },
        [&] { model.Slot(0)->tagName = "BYNAME"; },
        [&] { model.scope.lowRecord = 5; },
        [&] { model.scope.highKey[0] = 'K'; },
        [&] { model.scopeLowField = amount; },
        [&] {
            ASSERT_TRUE(model.query.code.assign(std::vector<std::uint8_t>{1, 2, 3}));
        },
        [&] { model.Slot(0)->relationFlags = kRelScan; },
        [&] {
            model.tables[1] = std::make_unique<TableSlot>();
            model.tables[1]->path = table.string();
        },
        [&] { model.Slot(1)->linkField = amount; },
    };
    int n = 0;
    for (const auto& change : changes) {
        model.totals.stamps = model.TableStamps();
        model.totals.basis = model.TotalsBasis();
        ASSERT_TRUE(model.TotalsFileIsCurrent()) << n;
        change();
        EXPECT_FALSE(model.TotalsFileIsCurrent()) << "change " << n;
        ++n;
    }
}

}  // namespace
}  // namespace kz
