// kqdrun's CSV of an SQLite table against sqlite3 -csv reading the same
// rows: texts with quotes, commas and nothing in them, NULLs, negative
// decimals and dates, over more rows than one block of the fetch; and of
// the PostgreSQL fixture's customers against psql --csv. Both files read
// back cell by cell.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/sql/sql_databases.h"
#include "tests/support/csv_rows.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

std::string program(const char* name) {
    return (std::filesystem::path(kz::test::buildFolder()) / "bin" / name).string();
}

using Rows = std::vector<std::vector<std::string>>;

struct SqlCsvPeer : ::testing::Test {
    TempDir dir;

    // kzsample makes the report from the definition and kqdrun exports it
    // to ours.csv, with the ODBC settings of odbcIni: its rows.
    Rows exportWithKqdrun(const std::string& definition, const std::filesystem::path& odbcIni) const {
        writeFile(dir / "peer.spt", definition);
        std::filesystem::create_directories(dir / "run");
        ::chmod((dir / "run").c_str(), 0700);
        const std::string env = "ODBCSYSINI='" + std::filesystem::absolute(sqlFixtureFolder()).string() +
                                "' ODBCINI='" + std::filesystem::absolute(odbcIni).string() +
                                "' QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                                "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
        const int made = std::system(("cd '" + dir.path().string() + "' && " + env + "'" + program("kzsample") +
                                      "' peer.spt peer.kqd > make.txt 2>&1")
                                         .c_str());
        EXPECT_EQ(made, 0) << readFile(dir / "make.txt");
        writeFile(dir / "keys.txt", "RI_REPORT=" + (dir / "peer.kqd").string() + "\nRI_PRINTER=CSV\nRI_OUTFILE=" +
                                        (dir / "ours.csv").string() + "\nRI_DISPERR=N\n");
        const int status = std::system(
            ("cd '" + dir.path().string() + "' && " + env + "'" + program("kqdrun") + "' /TTkeys.txt > log.txt 2>&1")
                .c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(dir / "log.txt");
        return csvCells(readFile(dir / "ours.csv"));
    }
};

// The rows after the names line, each equal to the client's.
void expectSameRows(Rows ours, const Rows& theirs, const std::vector<std::string>& names) {
    ASSERT_FALSE(ours.empty());
    EXPECT_EQ(ours.front(), names);
    ours.erase(ours.begin());
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < theirs.size(); ++i) ASSERT_EQ(ours[i], theirs[i]) << "row " << i + 1;
}

TEST_F(SqlCsvPeer, KqdrunWritesTheValuesSqlite3Reads) {
    const std::string db = (dir / "peer.sqlite").string();
    writeFile(dir / "make.sql",
              "create table t (id integer, name varchar(30), amount numeric(10,2), day date, note varchar(40));\n"
              "insert into t with recursive n(i) as (select 1 union all select i + 1 from n where i < 600) "
              "select i, 'name ' || i, case when i % 7 = 0 then null else i * 1.25 - 300 end, "
              "case when i % 11 = 0 then null else date('1999-12-25', '+' || i || ' days') end, "
              "case i % 5 when 0 then null when 1 then 'say \"hi\", twice' when 2 then '' "
              "when 3 then 'comma, here' else 'plain' end from n;\n");
    ASSERT_EQ(std::system(("sqlite3 '" + db + "' < '" + (dir / "make.sql").string() + "'").c_str()), 0);
    writeFile(dir / "odbc.ini", "[KzCsvPeer]\nDriver=SQLite3\nDatabase=" + db + "\n");
    const Rows ours = exportWithKqdrun(
        "[Report]\nMasterTable=t\nDataSource=KzCsvPeer\n\n[Record]\nNumField=id,F,0,,,6,0,0\n"
        "CharField=name,F,1\nNumField=amount,F,2.5,,,10,2,0\nDateField=day,F,4\nCharField=note,F,5\n\n"
        "[Sort]\nSortField1=id\n",
        dir / "odbc.ini");
    ASSERT_FALSE(HasFailure());
    // The client's rows as the report shows them: two decimals, the short
    // date (month and day without a leading zero), NULL as nothing.
    const std::string peer = commandOutput(
        "sqlite3 -csv '" + db +
        "' \"select id, name, case when amount is null then '' else printf('%.2f', amount) end, case when day is "
        "null then '' else ltrim(strftime('%m', day), '0') || '/' || ltrim(strftime('%d', day), '0') || '/' || "
        "substr(strftime('%Y', day), 3) end, note from t order by id\"");
    const Rows theirs = csvCells(peer);
    ASSERT_EQ(theirs.size(), 600u) << peer.substr(0, 300);
    expectSameRows(ours, theirs, {"id", "name", "amount", "day", "note"});
}

// The customers (NULL cities and limits, a city with an apostrophe, dates
// with NULLs) through the PostgreSQL driver.
TEST_F(SqlCsvPeer, KqdrunWritesTheValuesPsqlReads) {
    const SqlDatabase db{"KzOrdersPg", true};
    KZ_SKIP_WITHOUT_SQL_DATABASE(db);
    const Rows ours = exportWithKqdrun(
        "[Report]\nMasterTable=customers\nDataSource=KzOrdersPg\n\n[Record]\nNumField=cust_id,F,0,,,6,0,0\n"
        "CharField=name,F,1\nCharField=city,F,3\nNumField=credit_limit,F,4.5,,,12,2,0\nDateField=since,F,6\n\n"
        "[Sort]\nSortField1=cust_id\n",
        std::filesystem::path(sqlFixtureFolder()) / "odbc.ini");
    ASSERT_FALSE(HasFailure());
    Rows theirs = csvCells(referenceCsv(
        db,
        "select cust_id, name, coalesce(city, ''), coalesce(to_char(credit_limit, 'FM99999999990.00'), ''), "
        "coalesce(to_char(since, 'FMMM/FMDD/YY'), '') from customers order by cust_id;"));
    ASSERT_EQ(theirs.size(), 501u);
    theirs.erase(theirs.begin());  // psql's names line
    expectSameRows(ours, theirs, {"cust_id", "name", "city", "credit_limit", "since"});
}

}  // namespace
}  // namespace kz::test
