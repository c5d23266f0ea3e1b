// 64-bit integers of SQLite and PostgreSQL carried whole: a report kzsample
// makes from a definition whose NumFields and totals give no width, run by
// kqdrun to CSV, PDF, text, the worksheet and dBASE, prints every SMALLINT,
// INTEGER and BIGINT as stored (the BIGINT extremes and 2^53 + 1, which no
// double holds) and every total as the exact sum of the others, a NULL
// row left out.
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
    "create table t (name varchar(8), s smallint, i integer, b bigint);\n"
    "insert into t values ('min', -32768, -2147483648, -9223372036854775808);\n"
    "insert into t values (NULL, NULL, NULL, NULL);\n"
    "insert into t values ('max', 32767, 2147483647, 9223372036854775807);\n"
    "insert into t values ('p53', 1, 2, 9007199254740993);\n"
    "insert into t values ('q53', 2, 3, 9007199254740993);\n";

// The rows as stored, then the totals: a double sum of the big integers
// would give 18014398509481984.
const std::vector<std::vector<std::string>> kRows = {
    {"min", "-32768", "-2147483648", "-9223372036854775808"},
    {"max", "32767", "2147483647", "9223372036854775807"},
    {"p53", "1", "2", "9007199254740993"},
    {"q53", "2", "3", "9007199254740993"},
};
const std::vector<std::string> kTotals = {"Total", "2", "4", "18014398509481985"};

// running: the totals add up as the records print ("T"), else they are
// counted before ("F").
std::string definition(const std::string& dsn, const std::string& running = "T") {
    return "[Report]\nMasterTable=t\nDataSource=" + dsn +
           "\nReportName=Whole\n\n[PageFormat]\nLeftMargin=0.25\nRightMargin=0.25\n\n[Record]\n"
           "CharField=name,F,0\nNumField=s,F,1\nNumField=i,F,2\nNumField=b,F,3.5\n\n"
           "[Summary]\nTextField=\"Total\",F,0\nCalcNum=TS,F,1,0,,,,0,1,s,G,E," +
           running + "\nCalcNum=TI,F,2,0,,,,0,1,i,G,E," + running + "\nCalcNum=TB,F,3.5,0,,,,0,1,b,G,E," + running +
           "\n";
}

// The words of each line of a text with at least one.
std::vector<std::vector<std::string>> wordLines(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (!w.empty()) lines.push_back(w);
    }
    return lines;
}

struct SqlWholeIntegers : ::testing::TestWithParam<SqlDatabase> {
    TempDir dir;
    fs::path ini;

    int runIn(const std::string& command) {
        fs::create_directories(dir / "run");
        ::chmod((dir / "run").c_str(), 0700);
        const std::string env = "ODBCSYSINI='" + fs::absolute(sqlFixtureFolder()).string() + "' ODBCINI='" +
                                ini.string() + "' QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" +
                                (dir / "config").string() + "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
        const int status =
            std::system(("cd '" + dir.path().string() + "' && " + env + command + " > log.txt 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // kqdrun's output of the report to `printer`, read by `reader` ({} the
    // file; empty: the file as it is).
    std::string runTo(const std::string& printer, const std::string& file, const std::string& reader) {
        const fs::path out = dir / file;
        writeFile(dir / "keys.txt", "RI_REPORT=" + (dir / "t.kqd").string() + "\nRI_PRINTER=" + printer +
                                        "\nRI_OUTFILE=" + out.string() + "\nRI_DISPERR=N\n");
        EXPECT_EQ(runIn("'" + program("kqdrun") + "' /TTkeys.txt"), 0)
            << readFile(dir / "log.txt") << readFile(dir / "kqdrun.out");
        if (reader.empty()) return readFile(out);
        std::string command = reader;
        for (std::size_t at; (at = command.find("{}")) != std::string::npos;)
            command.replace(at, 2, "'" + out.string() + "'");
        return commandOutput(command);
    }

    void expectWhole(const std::string& dsn) {
        writeFile(dir / "t.spt", definition(dsn));
        ASSERT_EQ(runIn("'" + program("kzsample") + "' t.spt t.kqd"), 0) << readFile(dir / "log.txt");

        // The CSV export: the record band, the NULL row empty.
        std::vector<std::vector<std::string>> rows = csvCells(runTo("CSV", "t.csv", ""));
        std::vector<std::vector<std::string>> want = {{"name", "s", "i", "b"}, kRows[0], {"", "", "", ""}};
        want.insert(want.end(), kRows.begin() + 1, kRows.end());
        EXPECT_EQ(rows, want);

        // The worksheet: a number no double holds goes in as its digits.
        rows = csvCells(runTo("W", "t.xls", "ssconvert --export-type=Gnumeric_stf:stf_csv {} fd://1 2>/dev/null"));
        EXPECT_EQ(rows, want);

        // The pages (PDF and text): every row and the totals.
        std::vector<std::vector<std::string>> page = kRows;
        page.push_back(kTotals);
        const std::string pdf = runTo("0\nRI_WPTR=K&Z PDF Export", "t.pdf", "pdftotext -layout {} -");
        EXPECT_EQ(wordLines(pdf), page) << pdf;
        const std::string text = runTo("A", "t.txt", "");
        EXPECT_EQ(wordLines(text), page) << text;

        // dBASE: a numeric column holds 19 characters, so the smallest
        // BIGINT overflows to asterisks as dBASE shows it; the others are
        // whole.
        const std::string dbf = runTo("X", "t.dbf", "pgdbf {}");
        EXPECT_NE(dbf.find("max\t32767\t2147483647\t9223372036854775807\n"), std::string::npos) << dbf;
        EXPECT_NE(dbf.find("p53\t1\t2\t9007199254740993\n"), std::string::npos) << dbf;

        // Totals counted before the records print are as exact.
        writeFile(dir / "t.spt", definition(dsn, "F"));
        ASSERT_EQ(runIn("'" + program("kzsample") + "' t.spt t.kqd"), 0) << readFile(dir / "log.txt");
        const std::string counted = runTo("0\nRI_WPTR=K&Z PDF Export", "t.pdf", "pdftotext -layout {} -");
        EXPECT_EQ(wordLines(counted), page) << counted;
    }
};

TEST_P(SqlWholeIntegers, EveryValueAndTotalAsStored) {
    const SqlDatabase db = GetParam();
    KZ_SKIP_WITHOUT_SQL_DATABASE(db);
    ini = dir / "odbc.ini";
    if (!db.postgres) {
        const std::string file = (dir / "t.sqlite").string();
        writeFile(dir / "make.sql", kTable);
        ASSERT_EQ(std::system(("sqlite3 '" + file + "' < '" + (dir / "make.sql").string() + "'").c_str()), 0);
        writeFile(ini, "[KzWholeSqlite]\nDriver=SQLite3\nDatabase=" + file + "\n");
        expectWhole("KzWholeSqlite");
        return;
    }
    // A database of the test's own on the fixture's server, dropped after.
    const std::string name = "kzwhole" + std::to_string(::getpid());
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
    own.replace(0, std::string("[KzOrdersPg]").size(), "[KzWholePg]");
    const std::size_t database = own.find("Database=orders");
    ASSERT_NE(database, std::string::npos);
    own.replace(database, std::string("Database=orders").size(), "Database=" + name);
    writeFile(ini, own);
    expectWhole("KzWholePg");
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlWholeIntegers, ::testing::ValuesIn(sqlDatabases()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace kz::test
