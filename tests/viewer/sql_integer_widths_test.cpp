// Integer columns of SQLite and PostgreSQL printed by kqdrun whole: small,
// plain and big integers holding their types' extremes, placed with the
// widths their columns give, come out as stored in the CSV export and on
// the PDF's page (never as asterisks).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "document/kz_doc.h"
#include "document/sql_builtins.h"
#include "expr/compile/compile.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "sql/sql_tables.h"
#include "tests/document/doc_test_support.h"
#include "tests/sql/sql_databases.h"
#include "tests/support/csv_rows.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

using sql::SqlTables;

namespace fs = std::filesystem;

std::string program(const char* name) { return (fs::path(buildFolder()) / "bin" / name).string(); }

// The extremes of each type, a value past the old six digits, and big
// integers no double holds (2^53 + 1, the greatest BIGINT).
const std::vector<std::vector<std::string>> kRows = {
    {"-32768", "-2147483648", "-9223372036854775808"},
    {"0", "1000000", "1000000"},
    {"32767", "2147483647", "9007199254740993"},
    {"1", "-1", "9223372036854775807"},
};

// The values are joined as text, so the big integers reach the database without passing through a
// numeric type that could round them.
std::string insertRows() {
    std::string sql;
    for (const auto& r : kRows) sql += "insert into ints values (" + r[0] + ", " + r[1] + ", " + r[2] + ");\n";
    return sql;
}

// One folder per test holds everything the steps share: makeReport leaves ints.kqd in it,
// runReport reads that file once per printer, and expectWhole compares both outputs with kRows.
struct SqlIntegerWidths : ::testing::TestWithParam<SqlDatabase> {
    TempDir dir;

    // The report as kqd's Instant Report makes it over the table (each
    // field with the width its column gives), saved; kqdrun runs it to
    // `printer` into `out`.
    void makeReport(const fs::path& odbcIni, const std::string& dsn) {
        // This serves the connection that makeReport opens in the test's own process. kqdrun is a
        // separate process and gets the same file through ODBCINI in runReport.
        const OdbcIniForTest ini(odbcIni.string());
        doctest::MessageRecorder messages;
        CKzComposite model;
        SqlTables& tables = SqlTables::attach(model);
        expr::setCompilerEdition(model, Edition::Sql);
        doc::installSqlBuiltins();
        ASSERT_EQ(tables.session().ConnectDataSource(dsn, false), 1) << tables.session().lastError();
        tables.session().SetCurrentDataSource(dsn);
        // Declared after model and so destroyed before it: the model that doc points to still
        // exists while doc is taken down.
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        model.host = &doc;
        expr::exprState(model);
        doc.NewEmptyReport();
        std::string table = "ints";
        int slot = -1;
        ASSERT_EQ(model.source().openTable(table, slot, true, nullptr), EngineError::Ok);
        // The table has to be open by now, since the report is built from the columns of the
        // model's open table.
        ASSERT_EQ(doc.BuildInstantReport(), Outcome::Done);
        ASSERT_EQ(doc.SaveReportFile(dir / "ints.kqd"), Outcome::Done);
    }

    void runReport(const fs::path& odbcIni, const std::string& printer, const fs::path& out) {
        fs::create_directories(dir / "run");
        ::chmod((dir / "run").c_str(), 0700);
        // The fixture folder is made absolute because the command changes folder before kqdrun
        // starts, and a relative path would then be looked up from the wrong place. odbcIni is
        // used as given, so the caller passes a path that does not depend on the current folder.
        const std::string env = "ODBCSYSINI='" + fs::absolute(sqlFixtureFolder()).string() + "' ODBCINI='" +
                                odbcIni.string() + "' QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" +
                                (dir / "config").string() + "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
        std::string keys = "RI_REPORT=" + (dir / "ints.kqd").string() + "\nRI_PRINTER=" + printer +
                           "\nRI_OUTFILE=" + out.string() + "\nRI_DISPERR=N\n";
        // Printer 0 also needs the name of a printer, and this one produces the PDF; the CSV run
        // goes without it.
        if (printer == "0") keys += "RI_WPTR=K&Z PDF Export\n";
        writeFile(dir / "keys.txt", keys);
        const int status = std::system(
            ("cd '" + dir.path().string() + "' && " + env + "'" + program("kqdrun") + "' /TTkeys.txt > log.txt 2>&1")
                .c_str());
        // This ASSERT leaves runReport but not its caller, which is why expectWhole asks
        // HasFatalFailure after the call.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << readFile(dir / "log.txt") << readFile(dir / "kqdrun.out");
    }

    void expectWhole(const fs::path& odbcIni, const std::string& dsn) {
        makeReport(odbcIni, dsn);
        if (HasFatalFailure()) return;
        runReport(odbcIni, "CSV", dir / "ints.csv");
        if (HasFatalFailure()) return;
        std::vector<std::vector<std::string>> rows = csvCells(readFile(dir / "ints.csv"));
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), (std::vector<std::string>{"s", "i", "b"}));
        rows.erase(rows.begin());
        // The cells are compared as text. A value that went through a double would show:
        // 9007199254740993 would come out as 9007199254740992. The report sets no sort, so the
        // rows are expected in the order they were inserted.
        EXPECT_EQ(rows, kRows);

        runReport(odbcIni, "0", dir / "ints.pdf");
        if (HasFatalFailure()) return;
        // The page's record lines, each row's three values in order.
        const std::string text = commandOutput("pdftotext -layout '" + (dir / "ints.pdf").string() + "' -");
        // The whole page is searched, because a line with asterisks in its first column would be
        // left out by the filter below and show just as a missing row.
        EXPECT_EQ(text.find('*'), std::string::npos) << text;
        std::vector<std::vector<std::string>> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::vector<std::string> w;
            // Splitting at white space makes the comparison independent of the spacing pdftotext
            // chooses. The heading also has three words, s, i and b, but its first one is not a
            // number, so it is left out.
            for (std::string word; words >> word;) w.push_back(word);
            // The record lines: three numbers (the headings are names).
            if (w.size() == 3 && w[0].find_first_not_of("-0123456789") == std::string::npos) lines.push_back(w);
        }
        EXPECT_EQ(lines, kRows) << text;
    }
};

TEST_P(SqlIntegerWidths, ExtremesPrintAsStored) {
    const SqlDatabase db = GetParam();
    KZ_SKIP_WITHOUT_SQL_DATABASE(db);
    const std::string table = "create table ints (s smallint, i integer, b bigint);\n" + insertRows();
    const fs::path ini = dir / "odbc.ini";
    // For SQLite the database is a file in the test's folder and goes away with it, so nothing has
    // to be dropped and the test returns early.
    if (!db.postgres) {
        const std::string file = (dir / "ints.sqlite").string();
        writeFile(dir / "make.sql", table);
        ASSERT_EQ(std::system(("sqlite3 '" + file + "' < '" + (dir / "make.sql").string() + "'").c_str()), 0);
        writeFile(ini, "[KzIntsSqlite]\nDriver=SQLite3\nDatabase=" + file + "\n");
        expectWhole(ini, "KzIntsSqlite");
        return;
    }
    // A database of the test's own on the fixture's server, dropped after.
    const std::string name = "kzints" + std::to_string(::getpid());
    // The process id in the name keeps test processes that run at the same time out of each
    // other's database. The drop comes first in case an earlier run with the same id left one
    // behind.
    referenceCsv(db, "drop database if exists " + name + "; create database " + name + ";");
    // A destructor does the dropping, so it also happens when one of the ASSERTs below returns
    // early. It refers to db, which is declared earlier and so outlives it.
    struct Drop {
        const SqlDatabase& db;
        std::string name;
        ~Drop() { referenceCsv(db, "drop database if exists " + name + ";"); }
    } drop{db, name};
    // The \c command moves psql to the new database, so that the table is not created in the
    // fixture's own. It needs its own line, as a backslash command ends at the line break.
    referenceCsv(db, "\\c " + name + "\n" + table);
    const std::string fixtureIni = readFile(fs::path(sqlFixtureFolder()) / "odbc.ini");
    const std::size_t section = fixtureIni.find("[KzOrdersPg]");
    ASSERT_NE(section, std::string::npos);
    std::string own = fixtureIni.substr(section);
    // The header is replaced before the Database entry is looked up. The new name is two
    // characters shorter, so an offset found earlier would no longer fit.
    own.replace(0, std::string("[KzOrdersPg]").size(), "[KzIntsPg]");
    const std::size_t database = own.find("Database=orders");
    ASSERT_NE(database, std::string::npos);
    own.replace(database, std::string("Database=orders").size(), "Database=" + name);
    writeFile(ini, own);
    expectWhole(ini, "KzIntsPg");
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlIntegerWidths, ::testing::ValuesIn(sqlDatabases()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace kz::test
