// Numbers of SQL columns print as stored: a table of REAL, DOUBLE
// PRECISION, NUMERIC(19,4), NUMERIC without a scale and INTEGER columns on
// each database gets formats that show the columns' decimals; reports made
// in the designer (the Instant Report, and every field placed on the
// record line) run by kqdrun to CSV and PDF give every value as it is stored.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/sql_builtins.h"
#include "expr/compile/compile.h"
#include "services/number_format.h"
#include "tests/dialogs/sql_document.h"
#include "tests/support/csv_rows.h"
#include "tests/support/test_support.h"

namespace kz::sqldlg {
namespace {

constexpr const char* kSqliteSource = "KzNumbersSqlite";

// The stored rows: the number of each column as the database keeps it,
// and the text each prints as (the general form, or four decimals).
struct Stored {
    const char* column;
    double value;
    const char* text;
};
const std::vector<std::vector<Stored>> kRows = {
    {{"i", 1, "1"}, {"r", 9.8, "9.8"}, {"d", 1234567.125, "1234567.125"}, {"n19", 9.8, "9.8000"}, {"n", 9.8, "9.8"}},
    {{"i", 2, "2"},
     {"r", -0.125, "-0.125"},
     {"d", -0.000123456789, "-0.000123456789"},
     {"n19", 123456789.1234, "123456789.1234"},
     {"n", 1000000.5, "1000000.5"}},
    {{"i", 3, "3"}, {"r", 1000000.5, "1000000.5"}, {"d", 9.8, "9.8"}, {"n19", -5.5, "-5.5000"}, {"n", 0.333, "0.333"}},
};
constexpr const char* kTable =
    "create table kz_numbers (i integer, r real, d double precision, n19 numeric(19,4), "
    "n numeric);"
    "insert into kz_numbers values (1, 9.8, 1234567.125, 9.8, 9.80);"
    "insert into kz_numbers values (2, -0.125, -0.000123456789, 123456789.1234, 1000000.5);"
    "insert into kz_numbers values (3, 1000000.5, 9.8, -5.5, 0.333);";

struct SqlNumbers : ::testing::TestWithParam<test::SqlDatabase>, SqlDocument {
    test::TempDir dir;
    std::string dataSource;
    std::optional<test::OdbcIniForTest> privateIni;
    void SetUp() override {
        KZ_SKIP_WITHOUT_SQL_DATABASE(GetParam());
        fields::test::useSourceTemplates();
        doc.edition = Edition::Sql;
        // The SQL edition's functions, as the designer has them.
        expr::setCompilerEdition(model, Edition::Sql);
        doc::installSqlBuiltins();
        if (GetParam().postgres) {
            test::referenceCsv(GetParam(), std::string("drop table if exists kz_numbers;") + kTable);
            dataSource = GetParam().dsn;
        } else {
            // A database of its own, beside the fixture's data sources.
            const std::string db = (dir / "numbers.sqlite").string();
            test::writeFile(dir / "make.sql", kTable);
            ASSERT_EQ(std::system(("sqlite3 '" + db + "' < '" + (dir / "make.sql").string() + "'").c_str()), 0);
            test::writeFile(dir / "odbc.ini", test::readFile(test::sqlFixtureFolder() + "/odbc.ini") + "\n[" +
                                                  kSqliteSource + "]\nDriver=SQLite3\nDatabase=" + db + "\n");
            privateIni.emplace((dir / "odbc.ini").string());
            dataSource = kSqliteSource;
        }
        sql::SqlSession& s = tables.session();
        ASSERT_EQ(s.ConnectDataSource(dataSource, false), 1) << s.lastError();
        s.SetCurrentDataSource(dataSource);
    }
    void TearDown() override { tables.session().DisconnectAll(); }
    void openTable() {
        doc.NewEmptyReport();
        std::string path = "kz_numbers";
        int master = -1;
        ASSERT_EQ(model.source().openTable(path, master, true, nullptr), EngineError::Ok) << tables.lastError();
    }
    const FieldEntry* entry(const std::string& name) const {
        for (const auto& e : model.fields)
            if (e->name == name && !e->isDuplicate()) return e.get();
        return nullptr;
    }
    // kqdrun's run of the report to the printer or file the keys name; its
    // log when it failed.
    std::string run(const std::string& report, const std::string& keys) const {
        test::writeFile(dir / "keys.txt", "RI_REPORT=" + report + "\n" + keys + "RI_DISPERR=N\n");
        const char* build = std::getenv("KZ_BUILD_DIR");
        const std::string kqdrun = std::string(build ? build : ".") + "/bin/kqdrun";
        const std::string env = "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() + "' ";
        const int status = std::system(("cd '" + dir.path().string() + "' && " + env + "timeout 120 '" + kqdrun +
                                        "' keys.txt > '" + (dir / "log.txt").string() + "' 2>&1")
                                           .c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
        return "status " + std::to_string(status) + ": " + test::readFile(dir / "log.txt") +
               test::readFile(dir / "kqdrun.out");
    }
    // Every stored value of the report's columns (all of them, or those
    // the page had room for), read back from its CSV, and from its PDF
    // where every column it has lies within the page.
    void expectStoredValues(const std::string& report, bool everyColumn, bool pdfToo) {
        const std::string csv = (dir / "out.csv").string(), pdf = (dir / "out.pdf").string();
        ASSERT_EQ(run(report, "RI_PRINTER=CSV\nRI_OUTFILE=" + csv + "\n"), "");
        const auto cells = test::csvCells(test::readFile(csv));
        ASSERT_EQ(cells.size(), kRows.size() + 1) << test::readFile(csv);
        std::map<std::string, std::size_t> at;
        for (std::size_t c = 0; c < cells[0].size(); ++c) at[cells[0][c]] = c;
        for (std::size_t r = 0; r < kRows.size(); ++r) {
            for (const Stored& s : kRows[r]) {
                if (!everyColumn && !at.count(s.column)) continue;
                ASSERT_TRUE(at.count(s.column)) << s.column;
                const std::string& cell = cells[r + 1][at[s.column]];
                EXPECT_EQ(std::strtod(cell.c_str(), nullptr), s.value) << s.column << " row " << r + 1 << ": " << cell;
            }
        }
        if (!pdfToo) return;
        ASSERT_EQ(run(report, "RI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" + pdf + "\n"), "");
        std::istringstream text(test::commandOutput("pdftotext -layout '" + pdf + "' -"));
        std::set<std::string> words;
        for (std::string w; text >> w;) words.insert(w);
        for (const auto& row : kRows) {
            for (const Stored& s : row) {
                if (!at.count(s.column)) continue;
                EXPECT_TRUE(words.count(s.text)) << s.text << " in " << report;
            }
        }
    }
};

TEST_P(SqlNumbers, FloatingColumnsShowTheirDecimalsInTheFieldListTheLayoutAndTheExports) {
    ASSERT_NO_FATAL_FAILURE(openTable());
    // The field list's formats: the declared scale, the general form of a
    // floating column without one, an integer as wide as its type's largest
    // value with its sign.
    const struct {
        const char* name;
        int width, decimals;
        std::uint32_t style;
    } formats[] = {
        {"i", 11, 0, kNumFixed},    {"r", 20, 0, kNumGeneral}, {"d", 20, 0, kNumGeneral},
        {"n19", 19, 4, kNumFixed}, {"n", 20, 0, kNumGeneral},
    };
    for (const auto& f : formats) {
        const FieldEntry* e = entry(f.name);
        ASSERT_NE(e, nullptr) << f.name;
        EXPECT_EQ(e->displayWidth, f.width) << f.name;
        EXPECT_EQ(e->decimals, f.decimals) << f.name;
        EXPECT_EQ(e->picture & kNumStyleMask, f.style) << f.name;
    }

    ASSERT_EQ(doc.BuildInstantReport(), Outcome::Done);
    const std::string instant = (dir / "instant.kqd").string();
    ASSERT_EQ(doc.SaveReportFile(instant), Outcome::Done) << ::testing::PrintToString(shown);
    // The Instant Report leaves out the columns past the page's width.
    ASSERT_NO_FATAL_FAILURE(expectStoredValues(instant, false, true));

    // Every field placed on the record line, one beside the other, as a
    // report laid out by hand has them (wider than the page: its CSV).
    doc.fieldPlacements.clear();
    int column = 0;
    for (const auto& f : formats) {
        doc::FieldPlacement p;
        p.field = model.GetFieldIndex(entry(f.name));
        p.line = 5;  // the record line of the instant report
        p.left = column;
        p.column = column;
        doc.fieldPlacements.push_back(p);
        column += 22;
    }
    const std::string inserted = (dir / "placed.kqd").string();
    ASSERT_EQ(doc.SaveReportFile(inserted), Outcome::Done) << ::testing::PrintToString(shown);
    ASSERT_NO_FATAL_FAILURE(expectStoredValues(inserted, true, false));
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlNumbers, ::testing::ValuesIn(test::sqlDatabases()),
                         [](const auto& info) { return info.param.name(); });

}  // namespace
}  // namespace kz::sqldlg
