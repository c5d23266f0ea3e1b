// The totals pass over a table written by another program: the group sums
// and counts it writes to the totals file, read back as the printing pass
// reads them, equal SQLite's GROUP BY; groups sorted by their totals come
// back in the order of ORDER BY over the grouped rows; a second pass over
// unchanged tables reuses the file without reading the records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>

#include "document/record_sort.h"
#include "document/selected_records_sort.h"
#include "document/totals_pass.h"
#include "tests/document/summing_run.h"
#include "tests/support/test_support.h"
#include "tests/xbase/xbase_model.h"

namespace kz {
namespace {

std::vector<std::vector<std::string>> oracle(const std::filesystem::path& table, const std::string& select) {
    const std::string cmd = "/usr/bin/python3 '" + test::sourceFile("tests/document/group_oracle.py").string() + "' '" +
                            table.string() + "' \"" + select + "\"";
    std::vector<std::vector<std::string>> rows;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p)) {
            std::vector<std::string> row;
            std::stringstream in(std::string(line, std::strcspn(line, "\n")));
            for (std::string v; std::getline(in, v, '\t');) row.push_back(v);
            rows.push_back(row);
        }
        ::pclose(p);
    }
    return rows;
}

// A pre-processed total of `source` (kind 0 count, 1 sum) reset at `level`.
int preTotal(CKzComposite& model, const char* name, int kind, int level, int source) {
    FieldEntry* t = model.AddFieldEntry();
    t->name = name;
    t->tableSlot = 255;
    t->fieldFlags = kFfNumeric | kFfUserDefined;
    t->kindFlags = kKfTotal | kKfPreTotal;
    t->totalKind = static_cast<std::uint8_t>(kind);
    t->totalLevel = static_cast<std::uint8_t>(level);
    t->evalLevel = 253;
    t->sourceIndex = source;
    t->width = 12;
    return model.GetFieldIndex(t);
}

// The totals file, its index and the sorted-records file go with the test.
void closeAndRemoveRunFiles(CKzComposite& model, const std::string& sorted) {
    model.CloseTotalsFile();
    model.CloseRunFiles(true);
    for (const std::string& f : {sorted, model.totals.fileName, model.totals.indexPath})
        if (!f.empty()) std::filesystem::remove(f);
}

// People grouped by state: SUMSAL the salaries of a state, CNT its people
// (both pre-processed, group 0), ALLSAL every salary (report level).
struct TotalsOverPeople : ::testing::Test {
    CKzComposite model;
    test::SummingRun run{model};
    std::filesystem::path path;
    int state = -1, salary = -1, sumsal = -1, cnt = -1, allsal = -1;
    std::string sorted;

    void SetUp() override {
        KZ_SKIP_WITHOUT_SHARED_FIXTURES();
        path = test::sharedFixture("xbase/harbour-core/tests/test.dbf");
        int slot = -1;
        std::string name = path.string();
        ASSERT_EQ(test::xbase(model).mfopen(name, slot, true, "P"), EngineError::Ok);
        for (int i = 0; i < static_cast<int>(model.fieldCount()); ++i) {
            if (model.GetFieldEntry(i)->name == "STATE") state = i;
            if (model.GetFieldEntry(i)->name == "SALARY") salary = i;
        }
        ASSERT_GE(state, 0);
        ASSERT_GE(salary, 0);
        sumsal = total("SUMSAL", 1, 0);
        cnt = total("CNT", 0, 0);
        allsal = total("ALLSAL", 1, 255);
        run.order.groups[0].field = state;
        for (auto& f : model.fields) f->fieldFlags |= kFfUsed;
        ASSERT_EQ(model.BuildEvaluationOrder(), nullptr);
        // The records in group order, as the record sort gives them.
        const FieldEntry* key = model.GetFieldEntry(state);
        ASSERT_EQ(doc::SortSelectedRecords(model, {key}, {1}, sorted), 0);
        model.delivery.componentsName = sorted;
    }
    void TearDown() override { closeAndRemoveRunFiles(model, sorted); }
    int total(const char* name, int kind, int level) { return preTotal(model, name, kind, level, salary); }
    // The printing pass's value buffers.
    void prepareReading() {
        for (auto& f : model.fields) f->fieldFlags |= kFfUsed;
        ASSERT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
    }
    double value(int field) { return test::SummingRun::number(*model.GetFieldEntry(field)); }
};

TEST_F(TotalsOverPeople, GroupTotalsEqualGroupBy) {
    ASSERT_EQ(doc::PreprocessTotals(model, run), EngineError::Ok);
    EXPECT_EQ(run.selected, 500);
    EXPECT_EQ(model.totals.topLevel, 1);
    EXPECT_TRUE(model.totals.indexPath.empty());  // not sorted by totals
    const auto want = oracle(path, "select sum(coalesce(SALARY, 0)), count(*) from t group by STATE order by STATE");
    ASSERT_EQ(want.size(), 50u) << "group_oracle.py did not run";

    // The report block first (reserved, then filled at the end), then one
    // block per state in reading order.
    prepareReading();
    ASSERT_TRUE(model.totals.file.seek(0));
    ASSERT_EQ(model.ReadPreprocessedTotals(255), 0);
    const auto all = oracle(path, "select sum(coalesce(SALARY, 0)) from t");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_DOUBLE_EQ(value(allsal), std::stod(all[0][0]));
    for (std::size_t g = 0; g < want.size(); ++g) {
        SCOPED_TRACE(g);
        ASSERT_EQ(model.ReadPreprocessedTotals(255), 0);
        EXPECT_DOUBLE_EQ(value(sumsal), std::stod(want[g][0]));
        EXPECT_DOUBLE_EQ(value(cnt), std::stod(want[g][1]));
    }
    EXPECT_EQ(model.ReadPreprocessedTotals(255), 1);  // the end of the file
    model.EndRecordAccess();

    // Nothing changed: the next pass takes the file as it is.
    const std::string file = model.totals.fileName;
    run.selected = 0;
    ASSERT_EQ(doc::PreprocessTotals(model, run), EngineError::Ok);
    EXPECT_EQ(run.selected, 0);
    EXPECT_EQ(model.totals.fileName, file);
    // The file vanished: the totals are computed again.
    model.CloseTotalsFile();
    std::filesystem::remove(file);
    ASSERT_EQ(doc::PreprocessTotals(model, run), EngineError::Ok);
    EXPECT_EQ(run.selected, 500);
    EXPECT_TRUE(std::filesystem::exists(model.totals.fileName));
}

TEST_F(TotalsOverPeople, GroupsSortedByTheirTotalsEqualOrderBy) {
    const struct {
        int field;
        int direction;
        const char* orderBy;
    } cases[] = {
        {sumsal, 0, "sum(coalesce(SALARY, 0)) desc, STATE"},
        {cnt, 1, "count(*), STATE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orderBy);
        run.order.sortFields = {c.field, state, -1, -1, -1, -1, -1, -1};
        run.order.sortDirections = {static_cast<std::uint16_t>(c.direction), 1, 1, 1, 1, 1, 1, 1};
        model.sortByTotals = true;
        model.engine.preTotalsChanged = 1;
        model.delivery.componentsName = sorted;
        ASSERT_EQ(doc::PreprocessTotals(model, run), EngineError::Ok);
        ASSERT_FALSE(model.totals.indexPath.empty());
        const auto want = oracle(path, std::string("select sum(coalesce(SALARY, 0)), count(*) from t group by STATE "
                                                   "order by ") +
                                           c.orderBy);
        ASSERT_EQ(want.size(), 50u) << "group_oracle.py did not run";

        // The printing pass's reader: each group's totals and its range of
        // records, in the order of the totals index.
        prepareReading();
        model.run.passNumber = 3;
        ASSERT_EQ(model.OpenComponentsFile(""), EngineError::Ok);
        std::vector<std::int32_t> counts;
        std::int32_t first = 0, count = 0, covered = 0;
        for (std::size_t g = 0; g < want.size(); ++g) {
            SCOPED_TRACE(g);
            ASSERT_EQ(model.ReadNextPreprocessedRecord(first, count), EngineError::Ok);
            EXPECT_DOUBLE_EQ(value(sumsal), std::stod(want[g][0]));
            EXPECT_EQ(count, std::stoi(want[g][1]));
            EXPECT_GE(first, 0);
            covered += count;
        }
        EXPECT_EQ(covered, 500);
        EXPECT_EQ(model.ReadNextPreprocessedRecord(first, count), EngineError::NoMoreRecords);
        model.CloseRunFiles(false);
        model.EndRecordAccess();
        model.run.passNumber = 0;
    }
}

}  // namespace
}  // namespace kz

namespace kz {
namespace {

// One report over the people table, from opening it to the totals the
// printing pass reads: the records sorted by the group field, the totals
// pass, then each block of the totals file (the report block first).
struct PeopleTotals {
    CKzComposite model;
    test::SummingRun run{model};
    int state = -1, married = -1, salary = -1, age = -1, sumsal = -1, cnt = -1, allsal = -1;
    std::string sorted;

    explicit PeopleTotals(const std::filesystem::path& path) {
        int slot = -1;
        std::string name = path.string();
        EXPECT_EQ(test::xbase(model).mfopen(name, slot, true, "P"), EngineError::Ok);
        for (int i = 0; i < static_cast<int>(model.fieldCount()); ++i) {
            const std::string& n = model.GetFieldEntry(i)->name;
            if (n == "STATE") state = i;
            if (n == "MARRIED") married = i;
            if (n == "SALARY") salary = i;
            if (n == "AGE") age = i;
        }
        sumsal = total("SUMSAL", 1, 0);
        cnt = total("CNT", 0, 0);
        allsal = total("ALLSAL", 1, 255);
        run.order.groups[0].field = state;
    }
    ~PeopleTotals() { closeAndRemoveRunFiles(model, sorted); }
    int total(const char* name, int kind, int level) { return preTotal(model, name, kind, level, salary); }
    // A run's totals: every block's SUMSAL, CNT and ALLSAL in file order.
    std::vector<double> totals() {
        std::vector<double> out;
        for (auto& f : model.fields) f->fieldFlags |= kFfUsed;
        if (model.BuildEvaluationOrder() != nullptr) return out;
        if (!sorted.empty()) std::filesystem::remove(sorted);
        sorted.clear();
        const FieldEntry* key = model.GetFieldEntry(run.order.groups[0].field);
        if (doc::SortSelectedRecords(model, {key}, {1}, sorted) != 0) return out;
        model.delivery.componentsName = sorted;
        if (doc::PreprocessTotals(model, run) != EngineError::Ok) return out;
        for (auto& f : model.fields) f->fieldFlags |= kFfUsed;
        if (model.PrepareRecordAccess(0) != EngineError::Ok || !model.totals.file.seek(0)) return out;
        while (model.ReadPreprocessedTotals(255) == 0)
            for (int f : {sumsal, cnt, allsal}) out.push_back(test::SummingRun::number(*model.GetFieldEntry(f)));
        model.EndRecordAccess();
        model.CloseTotalsFile();
        return out;
    }
};

// A run, a change, a run again: the second run's totals are those of a
// report that had the change from the start, whether or not the change
// marked the totals out of date (each is made here behind the back of the
// dialogs, which mark them). A query's change is the query test's.
TEST(TotalsAfterAChange, EqualThoseOfAReportMadeWithTheChange) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const std::filesystem::path path = test::sharedFixture("xbase/harbour-core/tests/test.dbf");
    const struct {
        const char* what;
        std::function<void(PeopleTotals&)> change;
    } changes[] = {
        {"a record-number scope",
         [](PeopleTotals& p) {
             p.model.scope.lowRecord = 101;
             p.model.scope.highRecord = 300;
         }},
        {"another group field", [](PeopleTotals& p) { p.run.order.groups[0].field = p.married; }},
        {"a total of another field", [](PeopleTotals& p) { p.model.GetFieldEntry(p.sumsal)->sourceIndex = p.age; }},
        {"a total of another kind", [](PeopleTotals& p) { p.model.GetFieldEntry(p.sumsal)->totalKind = 0; }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        PeopleTotals first(path), fresh(path);
        const std::vector<double> before = first.totals();
        ASSERT_FALSE(before.empty());
        c.change(first);
        first.model.engine.preTotalsChanged = 0;  // a change that forgot to say so
        c.change(fresh);
        const std::vector<double> want = fresh.totals();
        ASSERT_FALSE(want.empty());
        ASSERT_NE(want, before) << "the change should change the totals";
        EXPECT_EQ(first.totals(), want);
    }
}

}  // namespace
}  // namespace kz
