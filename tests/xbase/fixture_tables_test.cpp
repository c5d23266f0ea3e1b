// Every table of the shared fixtures (files written by other programs) opens
// and decodes, or is refused with its engine code; where dbfread can read a
// table, our values are the values it reads.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/test_support.h"
#include "tests/xbase/table_dump.h"

namespace kz::test {
namespace {

std::vector<std::string> fixtureTables() {
    std::vector<std::string> out;
    std::ifstream in(sharedFixture("xbase/index.tsv"));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string c;
        while (std::getline(ss, c, '\t')) cols.push_back(c);
        if (cols.size() >= 7 && cols[6].rfind("table", 0) == 0) out.push_back(cols[0]);
    }
    return out;
}

std::vector<std::string> splitTabs(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t t = s.find('\t', start);
        out.push_back(s.substr(start, t == std::string::npos ? std::string::npos : t - start));
        if (t == std::string::npos) break;
        start = t + 1;
    }
    return out;
}

// Ours against dbfread's for one value; '?' (no opinion) and NULL (a null
// flag dbfread does not read) match anything.
bool sameValue(const std::string& ours, const std::string& theirs) {
    if (ours == theirs || theirs == "?" || ours == "NULL") return true;
    // Texts that are not numbers: we give 0 with the blank state; dbfread
    // strips '*' overflow marks to nothing.
    if (ours == "INVALID_N" && theirs == "BLANK") return true;
    // A character value holds at most 254 bytes of a longer field.
    if (ours.size() == 2 + 2 * 254 && ours.rfind("S:", 0) == 0 && theirs.rfind(ours, 0) == 0) return true;
    return false;
}

TEST(FixtureTables, EveryTableOpensOrIsRefusedAndMatchesDbfread) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    // Tables refused on purpose, with the code they must get.
    const std::map<std::string, EngineError> refused = {
        {"dans-dbf-lib/dbase3plus/fileExceptions/EMPTY.DBF", EngineError::NotDatabase},  // one byte long
        {"infused-dbf/dbase_02.dbf", EngineError::NotDatabase},                          // dBASE II layout
        {"infused-dbf/dbase_8c.dbf", EngineError::CannotOpenMemo},                       // its .dbt was never published
        {"pgdbf/SystemParameter.dbf", EngineError::NoSupportedFields},                   // blob fields only
        {"dans-dbf-lib/dbase5/types/KOE2.DBF", EngineError::NoSupportedFields},          // general and binary only
        // Memo files that were never published beside their tables.
        {"javadbf/books.dbf", EngineError::CannotOpenMemo},
        {"javadbf/bug-49/student.dbf", EngineError::CannotOpenMemo},
        {"javadbf/fixtures/dbase_7.dbf", EngineError::CannotOpenMemo},
        {"mod_harbour/genesis/data/users.dbf", EngineError::CannotOpenMemo},
        {"openminigui/BASIC/Hmg_Error_2/TEST3.dbf", EngineError::CannotOpenMemo},
        {"xbasej/testfiles/foxprotest.dbf", EngineError::CannotOpenMemo},
        {"javadbf/numbers2.dbf", EngineError::UnknownFieldType},  // an 'O' double in a Visual FoxPro table
        {"mbostock-shapefile/empty.dbf", EngineError::NoSupportedFields},
        {"infused-dbf/polygon.dbf", EngineError::NoSupportedFields},       // no fields at all
        {"dbase-rs/stations_with_deleted.dbf", EngineError::NotDatabase},  // fields one byte longer than the record
    };
    // Tables whose memo pointers lead outside their memo file: those records
    // report the memo error and read as having no memo.
    const std::set<std::string> brokenMemoPointers = {
        "dans-dbf-lib/dbase3plus/fileExceptions/MEMEMPTY.DBF",  // a one-byte memo file
        "dans-dbf-lib/dbase3plus/fileExceptions/PNTRERR.DBF",   // pointers past the end
    };
    auto tables = fixtureTables();
    ASSERT_GT(tables.size(), 250u);
    std::vector<std::string> paths;
    for (const auto& t : tables) paths.push_back(sharedFixture("xbase/" + t).string());
    auto oracle = runOracle(paths);
    ASSERT_FALSE(oracle.empty()) << "dbf_oracle.py did not run";
    std::map<std::string, std::vector<std::string>> byPath(oracle.begin(), oracle.end());

    int compared = 0;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        SCOPED_TRACE(tables[i]);
        TableDump d = dumpTable(paths[i]);
        auto want = refused.find(tables[i]);
        if (want != refused.end()) {
            EXPECT_EQ(d.openCode, want->second);
            continue;
        }
        EXPECT_EQ(d.openCode, EngineError::Ok);
        if (d.openCode != EngineError::Ok) continue;
        if (brokenMemoPointers.count(tables[i])) {
            int memoErrors = 0;
            for (std::size_t r = 0; r < d.records.size(); ++r) {
                if (d.recordErrors[r] == EngineError::Ok) continue;
                EXPECT_EQ(d.recordErrors[r], EngineError::MemoReadError);
                EXPECT_NE(d.records[r].find("\tM@0"), std::string::npos) << d.records[r];
                ++memoErrors;
            }
            EXPECT_GT(memoErrors, 0);
            continue;
        }
        auto o = byPath.find(paths[i]);
        if (o == byPath.end() || (!o->second.empty() && o->second[0][0] == 'X')) continue;
        std::vector<std::string> fields, records;
        for (const auto& l : o->second) (l[0] == 'F' ? fields : records).push_back(l);
        EXPECT_EQ(d.fields, fields);
        if (d.fields != fields) continue;
        // dbfread stops at a record cut short by the end of the file; we
        // read it as far as it goes and report the read error.
        ASSERT_GE(d.records.size(), records.size());
        for (std::size_t r = 0; r < d.records.size(); ++r)
            EXPECT_EQ(d.recordErrors[r], r < records.size() ? EngineError::Ok : EngineError::TableReadError)
                << "record " << r + 1;
        for (std::size_t r = 0; r < records.size(); ++r) {
            auto a = splitTabs(d.records[r]), b = splitTabs(records[r]);
            ASSERT_EQ(a.size(), b.size()) << "record " << r + 1;
            EXPECT_EQ(a[0], b[0]) << "deletion flag of record " << r + 1;
            for (std::size_t k = 1; k < a.size(); ++k)
                EXPECT_TRUE(sameValue(a[k], b[k]))
                    << "record " << r + 1 << " field " << fields[k - 1] << ": ours " << a[k] << ", dbfread " << b[k];
        }
        ++compared;
    }
    EXPECT_GT(compared, 200);
}

}  // namespace
}  // namespace kz::test
