// The record sort carries the bytes of the master's record that the passes
// decode: the sorted replay decodes each record from them and reads none of
// the table at random (the table is never mapped), in the pool alone and
// through runs and merges; a field the sort did not carry, used by a later
// pass, is read from the table, with the same values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/selected_records_sort.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "tests/xbase/xbase_model.h"

namespace kz {
namespace {

// Whether the process maps the file at path.
bool mapped(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0) return true;
    return false;
}

std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

struct Row {
    std::string name, city;
    int qty;
};

struct SortedTable {
    test::TempDir dir;
    std::string path;
    std::vector<Row> rows;
    SortedTable() {
        test::DbfBuilder b;
        b.fields = {{"NAME", 'C', 10}, {"CITY", 'C', 8}, {"QTY", 'N', 5}, {"NOTE", 'C', 20}};
        for (int i = 0; i < 600; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "N%05d", (i * 7919) % 600);
            rows.push_back({name, "C" + std::to_string(i % 13), i});
            b.records.push_back(b.record({name, rows.back().city, std::to_string(i), "a note"}));
        }
        path = (dir / "rows.dbf").string();
        test::writeFile(path, b.bytes());
    }
};

FieldEntry* field(CKzComposite& model, const char* name) {
    for (auto& f : model.fields)
        if (f->name == name) return f.get();
    return nullptr;
}

struct ExcerptCase {
    int pool;            // the SortPoolSize setting: 0 the default, 10000 runs and merges
    bool cityLater;      // CITY is used only by the replaying pass, not carried
    bool tableReadBack;  // the replay reads the table
};

TEST(SortedExcerpt, TheReplayDecodesWhatTheSortCarried) {
    const ExcerptCase cases[] = {{0, false, false}, {10000, false, false}, {10000, true, true}};
    for (const ExcerptCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.pool) + (c.cityLater ? " city later" : ""));
        SortedTable t;
        CKzComposite model;
        XbaseTables& tables = test::xbase(model);
        int slot = -1;
        std::string name = t.path;
        ASSERT_EQ(tables.mfopen(name, slot, true, "R"), EngineError::Ok);
        model.settings.sortPoolSize = c.pool;
        FieldEntry* nameField = field(model, "NAME");
        FieldEntry* qty = field(model, "QTY");
        FieldEntry* city = field(model, "CITY");
        ASSERT_TRUE(nameField && qty && city);
        for (auto& f : model.fields) f->fieldFlags &= ~kFfUsed;
        nameField->fieldFlags |= kFfUsed;
        qty->fieldFlags |= kFfUsed;
        if (!c.cityLater) city->fieldFlags |= kFfUsed;
        ASSERT_EQ(model.BuildEvaluationOrder(), nullptr);
        std::string result;
        ASSERT_EQ(doc::SortSelectedRecords(model, {nameField}, {1}, result), 0);
        // Each record of the result: its word, a byte, the deletion mark
        // and NAME (one range), CITY when used, QTY.
        const std::size_t carried = 1 + 1 + 10 + (c.cityLater ? 0 : 8) + 5;
        EXPECT_EQ(model.delivery.sortedExcerpt, carried);
        EXPECT_EQ(std::filesystem::file_size(result), t.rows.size() * (4 + carried));

        if (c.cityLater) {
            city->fieldFlags |= kFfUsed;
            ASSERT_EQ(model.BuildEvaluationOrder(), nullptr);
        }
        std::vector<Row> want = t.rows;
        std::stable_sort(want.begin(), want.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
        ASSERT_EQ(model.PrepareRecordAccess(1), EngineError::Ok);
        ASSERT_EQ(model.OpenComponentsFile(result), EngineError::Ok);
        model.run.passNumber = 3;
        std::vector<Row> got;
        while (model.GetNextRecord(nullptr) == EngineError::Ok)
            got.push_back(
                {trimmed(nameField->textValue()), trimmed(city->textValue()), static_cast<int>(qty->numberValue())});
        EXPECT_EQ(mapped(t.path), c.tableReadBack);
        model.CloseRunFiles(true);
        model.EndRecordAccess();
        std::filesystem::remove(result);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, want[i].name) << i;
            EXPECT_EQ(got[i].city, want[i].city) << i;
            EXPECT_EQ(got[i].qty, want[i].qty) << i;
        }
    }
}

}  // namespace
}  // namespace kz
