// The sort of selected records over tables written by other programs: the
// sorted-records file lists the records in the order SQLite's ORDER BY
// gives (the record number breaking ties), read through dbfread; in the
// pool alone and through runs and merges; replayed by the record delivery
// with each record's own bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "document/record_sort.h"
#include "document/selected_records_sort.h"
#include "tests/support/test_support.h"
#include "tests/xbase/xbase_model.h"

namespace kz {
namespace {

std::vector<std::uint32_t> oracle(const std::filesystem::path& table, const std::string& order) {
    const std::string cmd = "/usr/bin/python3 '" + test::sourceFile("tests/document/sort_oracle.py").string() + "' '" +
                            table.string() + "' '" + order + "'";
    std::vector<std::uint32_t> out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        unsigned long n = 0;
        while (std::fscanf(p, "%lu", &n) == 1) out.push_back(static_cast<std::uint32_t>(n));
        ::pclose(p);
    }
    return out;
}

struct Key {
    const char* field;
    bool ascending;
};

struct SortCase {
    const char* table;
    std::vector<Key> keys;
    bool caseCombined;
    int pool;  // the SortPoolSize setting
    const char* orderBy;
};

TEST(SelectedRecordsSort, FixtureSortsEqualSqliteOrderBy) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const char* people = "xbase/harbour-core/tests/test.dbf";
    const SortCase cases[] = {
        {people, {{"STATE", true}, {"HIREDATE", false}}, false, 0, "STATE, HIREDATE DESC"},
        {people, {{"LAST", true}}, true, 0, "LAST COLLATE NOCASE"},
        {people, {{"AGE", false}, {"SALARY", true}}, false, 0, "coalesce(AGE, 0) DESC, coalesce(SALARY, 0)"},
        {people, {{"MARRIED", true}, {"HIREDATE", true}}, false, 0, "coalesce(MARRIED, 0), HIREDATE"},
        // A small pool (250 records a run): runs written and merged.
        {people, {{"CITY", true}}, false, 10000, "CITY"},
        {people, {{"STATE", false}, {"FIRST", true}}, true, 10000, "STATE COLLATE NOCASE DESC, FIRST COLLATE NOCASE"},
        {people, {{"HIREDATE", false}, {"AGE", true}}, false, 10000, "HIREDATE DESC, coalesce(AGE, 0)"},
    };
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.orderBy);
        const auto path = test::sharedFixture(c.table);
        CKzComposite model;
        XbaseTables& tables = test::xbase(model);
        int slot = -1;
        std::string name = path.string();
        ASSERT_EQ(tables.mfopen(name, slot, true, "P"), EngineError::Ok);
        model.settings.sortPoolSize = c.pool;
        model.compare.sortCaseCombined = c.caseCombined;
        std::vector<const FieldEntry*> keys;
        std::vector<std::uint8_t> ascending;
        for (const Key& k : c.keys) {
            const FieldEntry* found = nullptr;
            for (auto& f : model.fields)
                if (f->name == k.field) found = f.get();
            ASSERT_NE(found, nullptr) << k.field;
            keys.push_back(found);
            ascending.push_back(k.ascending);
        }
        for (auto& f : model.fields) f->fieldFlags |= kFfUsed;
        ASSERT_EQ(model.BuildEvaluationOrder(), nullptr);
        std::string result;
        ASSERT_EQ(doc::SortSelectedRecords(model, keys, ascending, result), 0);
        std::vector<std::uint32_t> got;
        {
            // Each record: its word, then the record's bytes the sort carries.
            std::ifstream in(result, std::ios::binary);
            std::vector<char> r(4 + model.delivery.sortedExcerpt);
            while (in.read(r.data(), static_cast<std::streamsize>(r.size())))
                got.push_back(doc::sortRecordWord(reinterpret_cast<const std::uint8_t*>(r.data())) & 0x1FFFFFFF);
        }
        const auto want = oracle(path, c.orderBy);
        ASSERT_FALSE(want.empty()) << "sort_oracle.py did not run";
        EXPECT_EQ(got, want);

        // The later passes replay the records in that order.
        ASSERT_EQ(model.PrepareRecordAccess(1), EngineError::Ok);
        ASSERT_EQ(model.OpenComponentsFile(result), EngineError::Ok);
        model.run.passNumber = 3;
        // Each record replayed holds the table's own bytes (read at random
        // in sorted order, not in file order).
        const std::string file = test::readFile(path);
        const std::size_t header = static_cast<unsigned char>(file[8]) | (static_cast<unsigned char>(file[9]) << 8);
        const std::size_t length = model.Slot(0)->recordLength;
        std::vector<std::uint32_t> replayed;
        std::size_t sameBytes = 0;
        while (model.GetNextRecord(nullptr) == EngineError::Ok) {
            const std::uint32_t n = model.Slot(0)->recordNumber;
            replayed.push_back(n);
            const std::uint8_t* bytes = tables.RecordBytes(*model.Slot(0), n);
            if (bytes && std::string_view(reinterpret_cast<const char*>(bytes), length) ==
                             std::string_view(file).substr(header + (n - 1) * length, length))
                ++sameBytes;
        }
        EXPECT_EQ(replayed, want);
        EXPECT_EQ(sameBytes, want.size());
        model.CloseRunFiles(true);
        model.EndRecordAccess();
        std::filesystem::remove(result);
    }
}

}  // namespace
}  // namespace kz
