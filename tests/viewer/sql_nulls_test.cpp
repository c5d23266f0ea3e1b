// NULLs and integer columns of SQLite and PostgreSQL through a report that
// kzsample made from a text definition whose NumFields give no width, run
// by kqdrun to CSV and PDF: a NULL text, number or date prints as nothing,
// a calculation over a NULL text works with an empty text, the totals add
// up the other rows, and integers of every size print whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sql/sql_databases.h"
#include "tests/support/csv_rows.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

namespace fs = std::filesystem;

std::string program(const char* name) { return (fs::path(buildFolder()) / "bin" / name).string(); }

const char* const kTable =
    "create table t (name varchar(12), qty integer, amount numeric(8,2), day date, s smallint, i integer, "
    "b bigint);\n"
    "insert into t values ('Alpha', 3, 12.50, '2026-01-11', -32768, -2147483648, -9007199254740992);\n"
    "insert into t values (NULL, NULL, NULL, NULL, NULL, NULL, NULL);\n"
    "insert into t values ('Gamma', 6, 5.25, '2026-03-09', 32767, 2147483647, 9007199254740992);\n";

std::string definition(const std::string& dsn) {
    return "[Report]\nMasterTable=t\nDataSource=" + dsn +
           "\nReportName=Nulls\n\n[PageFormat]\nLeftMargin=0.25\nRightMargin=0.25\n\n[Record]\n"
           "CharField=name,F,0\nNumField=qty,F,1.2\nNumField=amount,F,1.9,,,8,2,0\nDateField=day,F,2.8\n"
           "CalcChar=TAG,F,3.7,0,,8,\"TRIM(name)+'x'\"\nNumField=s,F,4.6\nNumField=i,F,5.3\nNumField=b,F,6.4\n\n"
           "[Summary]\nTextField=\"Total\",F,0\nCalcNum=TQ,F,1.2,0,,,,0,1,qty,G,E,T\n"
           "CalcNum=TA,F,1.9,0,,,,0,1,amount,G,E,T\n";
}

struct SqlNulls : ::testing::TestWithParam<SqlDatabase> {
    TempDir dir;

    int runIn(const fs::path& odbcIni, const std::string& command) {
        fs::create_directories(dir / "run");
        ::chmod((dir / "run").c_str(), 0700);
        const std::string env = "ODBCSYSINI='" + fs::absolute(sqlFixtureFolder()).string() + "' ODBCINI='" +
                                odbcIni.string() + "' QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" +
                                (dir / "config").string() + "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
        const int status =
            std::system(("cd '" + dir.path().string() + "' && " + env + command + " > log.txt 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void run(const fs::path& ini, const std::string& printer, const fs::path& out) {
        std::string keys = "RI_REPORT=" + (dir / "t.kqd").string() + "\nRI_PRINTER=" + printer +
                           "\nRI_OUTFILE=" + out.string() + "\nRI_DISPERR=N\n";
        if (printer == "0") keys += "RI_WPTR=K&Z PDF Export\n";
        writeFile(dir / "keys.txt", keys);
        ASSERT_EQ(runIn(ini, "'" + program("kqdrun") + "' /TTkeys.txt"), 0)
            << readFile(dir / "log.txt") << readFile(dir / "kqdrun.out");
    }

    void expectPrinted(const fs::path& ini, const std::string& dsn) {
        writeFile(dir / "t.spt", definition(dsn));
        ASSERT_EQ(runIn(ini, "'" + program("kzsample") + "' t.spt t.kqd"), 0) << readFile(dir / "log.txt");
        run(ini, "CSV", dir / "t.csv");
        if (HasFatalFailure()) return;
        std::vector<std::vector<std::string>> rows = csvCells(readFile(dir / "t.csv"));
        for (auto& r : rows) r.resize(8);
        const std::vector<std::vector<std::string>> want = {
            {"name", "qty", "amount", "day", "TAG", "s", "i", "b"},
            {"Alpha", "3", "12.50", "1/11/26", "Alphax", "-32768", "-2147483648", "-9007199254740992"},
            {"", "", "", "", "x", "", "", ""},
            {"Gamma", "6", "5.25", "3/9/26", "Gammax", "32767", "2147483647", "9007199254740992"}};
        EXPECT_EQ(rows, want);

        run(ini, "0", dir / "t.pdf");
        if (HasFatalFailure()) return;
        const std::string text = commandOutput("pdftotext -layout '" + (dir / "t.pdf").string() + "' -");
        EXPECT_EQ(text.find('*'), std::string::npos) << text;
        std::vector<std::vector<std::string>> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::vector<std::string> w;
            for (std::string word; words >> word;) w.push_back(word);
            if (!w.empty()) lines.push_back(w);
        }
        const std::vector<std::vector<std::string>> page = {
            {"Alpha", "3", "12.50", "11-Jan-26", "Alphax", "-32768", "-2147483648", "-9007199254740992"},
            {"x"},
            {"Gamma", "6", "5.25", "09-Mar-26", "Gammax", "32767", "2147483647", "9007199254740992"},
            {"Total", "9", "17.75"}};
        EXPECT_EQ(lines, page) << text;
    }
};

TEST_P(SqlNulls, PrintAsNothingAndTotalsAddTheOthers) {
    const SqlDatabase db = GetParam();
    KZ_SKIP_WITHOUT_SQL_DATABASE(db);
    const fs::path ini = dir / "odbc.ini";
    if (!db.postgres) {
        const std::string file = (dir / "t.sqlite").string();
        writeFile(dir / "make.sql", kTable);
        ASSERT_EQ(std::system(("sqlite3 '" + file + "' < '" + (dir / "make.sql").string() + "'").c_str()), 0);
        writeFile(ini, "[KzNullsSqlite]\nDriver=SQLite3\nDatabase=" + file + "\n");
        expectPrinted(ini, "KzNullsSqlite");
        return;
    }
    // A database of the test's own on the fixture's server, dropped after.
    const std::string name = "kznulls" + std::to_string(::getpid());
    referenceCsv(db, "drop database if exists " + name + "; create database " + name + ";");
    struct Drop {
        const SqlDatabase& db;
        std::string name;
        ~Drop() { referenceCsv(db, "drop database if exists " + name + ";"); }
    } drop{db, name};
    referenceCsv(db, "\\c " + name + "\n" + kTable);
    const std::string fixtureIni = readFile(fs::path(sqlFixtureFolder()) / "odbc.ini");
    const std::size_t section = fixtureIni.find("[KzOrdersPg]");
    ASSERT_NE(section, std::string::npos);
    std::string own = fixtureIni.substr(section);
    own.replace(0, std::string("[KzOrdersPg]").size(), "[KzNullsPg]");
    const std::size_t database = own.find("Database=orders");
    ASSERT_NE(database, std::string::npos);
    own.replace(database, std::string("Database=orders").size(), "Database=" + name);
    writeFile(ini, own);
    expectPrinted(ini, "KzNullsPg");
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlNulls, ::testing::ValuesIn(sqlDatabases()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace kz::test
