// NULLs and integer columns of SQLite and PostgreSQL through a report that
// kzsample made from a text definition whose NumFields give no width, run
// by kqdrun to CSV and PDF: a NULL text, number or date prints as nothing,
// a calculation over a NULL text works with an empty text, the totals add
// up the other rows, and integers and decimals of every size print whole.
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

// The middle row is NULL in every column, between two full rows whose sums are easy to follow: qty
// 3 + 6 = 9 and amount 12.50 + 5.25 = 17.75. The values of b are plus and minus 2^53, which a
// double still holds exactly.
const char* const kTable =
    "create table t (name varchar(12), qty integer, amount numeric(8,2), day date, s smallint, i integer, "
    "b bigint);\n"
    "insert into t values ('Alpha', 3, 12.50, '2026-01-11', -32768, -2147483648, -9007199254740992);\n"
    "insert into t values (NULL, NULL, NULL, NULL, NULL, NULL, NULL);\n"
    "insert into t values ('Gamma', 6, 5.25, '2026-03-09', 32767, 2147483647, 9007199254740992);\n";

// The fields qty, s, i and b give no width, so the program has to find one that holds the extremes
// of kTable. TAG appends x to the name, so a NULL name still leaves something visible. TQ and TA
// total qty and amount in the summary.
std::string definition(const std::string& dsn) {
    return "[Report]\nMasterTable=t\nDataSource=" + dsn +
           "\nReportName=Nulls\n\n[PageFormat]\nLeftMargin=0.25\nRightMargin=0.25\n\n[Record]\n"
           "CharField=name,F,0\nNumField=qty,F,1.2\nNumField=amount,F,1.9,,,8,2,0\nDateField=day,F,2.8\n"
           "CalcChar=TAG,F,3.7,0,,8,\"TRIM(name)+'x'\"\nNumField=s,F,4.6\nNumField=i,F,5.3\nNumField=b,F,6.4\n\n"
           "[Summary]\nTextField=\"Total\",F,0\nCalcNum=TQ,F,1.2,0,,,,0,1,qty,G,E,T\n"
           "CalcNum=TA,F,1.9,0,,,,0,1,amount,G,E,T\n";
}

// The steps depend on each other through files in dir: source writes the ODBC settings, make turns
// t.spt into t.kqd, and run prints t.kqd to the chosen printer.
struct SqlNulls : ::testing::TestWithParam<SqlDatabase> {
    TempDir dir;

    // Gives the command's exit code, or -1 if the shell did not end normally, which cannot be
    // mistaken for the 0 that callers expect. The command is put into the shell line as it is, so
    // callers quote the program's path themselves. Every call overwrites log.txt, so a failure has
    // to be reported before the next one.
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
        // Rewritten for every run, so the CSV and the PDF run differ just in what this file says.
        writeFile(dir / "keys.txt", keys);
        ASSERT_EQ(runIn(ini, "'" + program("kqdrun") + "' /TTkeys.txt"), 0)
            << readFile(dir / "log.txt") << readFile(dir / "kqdrun.out");
    }

    // The report kzsample makes of the definition.
    void make(const fs::path& ini, const std::string& spt) {
        writeFile(dir / "t.spt", spt);
        // An ASSERT here ends make alone; callers check HasFatalFailure before they go on to run
        // the report.
        ASSERT_EQ(runIn(ini, "'" + program("kzsample") + "' t.spt t.kqd"), 0) << readFile(dir / "log.txt");
    }

    // The words of each line of the PDF's text.
    std::vector<std::vector<std::string>> pdfLines(const std::string& text) {
        // Splitting at white space drops the layout's spacing and also any trace of an empty
        // field: a row with nothing but TAG filled becomes the single word x. Lines without words
        // are left out.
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

    // A data source over a table made by the statements: a SQLite file, or
    // a database of the test's own on the fixture's server (dropped after).
    std::string source(const SqlDatabase& db, const std::string& statements, fs::path& ini) {
        // Set before the branch, because both kinds of database hand the caller their settings
        // through this parameter. Failures are recorded with EXPECT, as the function returns a
        // string, so callers check HasFailure before they use the data source.
        ini = dir / "odbc.ini";
        if (!db.postgres) {
            const std::string file = (dir / "t.sqlite").string();
            writeFile(dir / "make.sql", statements);
            EXPECT_EQ(std::system(("sqlite3 '" + file + "' < '" + (dir / "make.sql").string() + "'").c_str()), 0);
            writeFile(ini, "[KzNullsSqlite]\nDriver=SQLite3\nDatabase=" + file + "\n");
            return "KzNullsSqlite";
        }
        // The member is set before the database is created, so TearDown drops it even if a later
        // statement fails.
        database = "kznulls" + std::to_string(::getpid());
        referenceCsv(db, "drop database if exists " + database + "; create database " + database + ";");
        // The \c line makes psql run the statements in the new database instead of the fixture's
        // own.
        referenceCsv(db, "\\c " + database + "\n" + statements);
        const std::string fixtureIni = readFile(fs::path(sqlFixtureFolder()) / "odbc.ini");
        const std::size_t section = fixtureIni.find("[KzOrdersPg]");
        EXPECT_NE(section, std::string::npos);
        // A copy of the fixture's PostgreSQL section, so the driver and server settings stay the
        // same; the section name and the database are what changes.
        std::string own = fixtureIni.substr(section);
        own.replace(0, std::string("[KzOrdersPg]").size(), "[KzNullsPg]");
        const std::size_t at = own.find("Database=orders");
        EXPECT_NE(at, std::string::npos);
        own.replace(at, std::string("Database=orders").size(), "Database=" + database);
        writeFile(ini, own);
        return "KzNullsPg";
    }
    // Runs after the test body even if an ASSERT ended it early. The name is empty for SQLite and
    // for a skipped test, and then there is nothing to drop.
    void TearDown() override {
        if (!database.empty()) referenceCsv(GetParam(), "drop database if exists " + database + ";");
    }
    // The PostgreSQL database that this test created, or empty when there is none; source sets it
    // and TearDown reads it.
    std::string database;

    void expectPrinted(const fs::path& ini, const std::string& dsn) {
        make(ini, definition(dsn));
        if (HasFatalFailure()) return;
        run(ini, "CSV", dir / "t.csv");
        if (HasFatalFailure()) return;
        std::vector<std::vector<std::string>> rows = csvCells(readFile(dir / "t.csv"));
        // A shorter row is filled up with empty cells and a longer one is cut, so exactly the
        // eight named columns are compared.
        for (auto& r : rows) r.resize(8);
        const std::vector<std::vector<std::string>> want = {
            {"name", "qty", "amount", "day", "TAG", "s", "i", "b"},
            {"Alpha", "3", "12.50", "1/11/26", "Alphax", "-32768", "-2147483648", "-9007199254740992"},
            {"", "", "", "", "x", "", "", ""},
            {"Gamma", "6", "5.25", "3/9/26", "Gammax", "32767", "2147483647", "9007199254740992"}};
        // The number of rows is compared too: the names line and three records, with no row for
        // the totals of the summary.
        EXPECT_EQ(rows, want);

        run(ini, "0", dir / "t.pdf");
        if (HasFatalFailure()) return;
        const std::string text = commandOutput("pdftotext -layout '" + (dir / "t.pdf").string() + "' -");
        EXPECT_EQ(text.find('*'), std::string::npos) << text;
        const std::vector<std::vector<std::string>> lines = pdfLines(text);
        // The lines are not filtered, so the page may hold nothing else, not even a heading. Dates
        // look different from the CSV: 11-Jan-26 against 1/11/26. In the NULL row the calculation
        // alone prints, and the total line adds the other two rows: 3 + 6 = 9 and 12.50 + 5.25 =
        // 17.75.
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
    fs::path ini;
    const std::string dsn = source(db, kTable, ini);
    // source reports its problems with EXPECT, which does not stop the test, so any failure counts
    // here and not just a fatal one.
    ASSERT_FALSE(HasFailure());
    expectPrinted(ini, dsn);
}

// A NumField without a width over a decimal column holds the type's
// values, its decimals as the column shows them: a column that shows
// fewer decimals than its scale has (numeric(30,20) shows 9) rounds its
// widest values up to one more integer digit, which has its place too.
TEST_P(SqlNulls, DecimalsWithoutAWidthHoldTheirTypesValues) {
    const SqlDatabase db = GetParam();
    KZ_SKIP_WITHOUT_SQL_DATABASE(db);
    fs::path ini;
    // numeric(30,20) has 30 - 20 = 10 integer digits. With 9 decimals shown, 9999999999.9999999999
    // rounds up to 10000000000.000000000, which has 11. The columns m and a hold the greatest and
    // least values of their types, and rounding does not lengthen them.
    const std::string dsn = source(db,
                                   "create table t (n numeric(30,20), m numeric(5,0), a numeric(8,2));\n"
                                   "insert into t values (-9999999999.25, -99999, -999999.99);\n"
                                   "insert into t values (9999999999.9999999999, 99999, 999999.99);\n",
                                   ini);
    ASSERT_FALSE(HasFailure());
    make(ini, "[Report]\nMasterTable=t\nDataSource=" + dsn +
                  "\n\n[PageFormat]\nLeftMargin=0.25\nRightMargin=0.25\n\n[Record]\n"
                  "NumField=n,F,0\nNumField=m,F,3\nNumField=a,F,4\n");
    ASSERT_FALSE(HasFatalFailure());
    run(ini, "CSV", dir / "t.csv");
    ASSERT_FALSE(HasFatalFailure());
    // The first value needs 1 + 10 + 1 + 9 = 21 characters with its sign, and the rounded one 11 +
    // 1 + 9 = 21 without.
    const std::vector<std::vector<std::string>> want = {{"n", "m", "a"},
                                                        {"-9999999999.250000000", "-99999", "-999999.99"},
                                                        {"10000000000.000000000", "99999", "999999.99"}};
    EXPECT_EQ(csvCells(readFile(dir / "t.csv")), want);
    run(ini, "0", dir / "t.pdf");
    ASSERT_FALSE(HasFatalFailure());
    const std::string text = commandOutput("pdftotext -layout '" + (dir / "t.pdf").string() + "' -");
    // The names line exists in the CSV alone, so the page is compared with the rows after it.
    EXPECT_EQ(pdfLines(text), std::vector<std::vector<std::string>>(want.begin() + 1, want.end())) << text;
}

// Runs both tests once for every entry of sqlDatabases(), with the entry's own name as the suffix
// that tells the runs apart.
INSTANTIATE_TEST_SUITE_P(Databases, SqlNulls, ::testing::ValuesIn(sqlDatabases()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace kz::test
