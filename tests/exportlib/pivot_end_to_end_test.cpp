// The sample report with a pivot of CITY by the month of ORDERED summing
// AMOUNT, laid out through the library's dialog logic, saved, and run
// unattended by kzdrun: the library has the viewer export the records and
// starts kzauto, whose workbook holds the pivot table. Its cells, read by
// openpyxl and by LibreOffice, equal a GROUP BY of sqlite3 over the same
// table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "tests/export_consumers/outside_program.h"
#include "tests/exportlib/pivot_sample_report.h"
#include "tests/support/test_support.h"

namespace kz::xtab {
namespace {

std::string sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) lines.push_back(l);
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

TEST(PivotEndToEnd, TheSamplePivotEqualsAGroupBy) {
    test::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(test::makePivotSampleReport(dir.path()));

    const std::filesystem::path pivot = dir / "pivot.xlsx";
    // The viewer waits for kzauto: its workbook is there when the run ends.
    ASSERT_EQ(test::runPivotThroughViewer(dir.path(), pivot), 0) << test::readFile(dir / "log.txt");
    ASSERT_TRUE(std::filesystem::exists(pivot)) << test::readFile(dir / "log.txt");
    // A workbook under the user's own name gets the mode the umask gives.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(std::filesystem::status(pivot).permissions() & std::filesystem::perms::all,
              static_cast<std::filesystem::perms>(0666 & ~mask));

    // Every value stored is the number the amounts (two decimals) add up
    // to, never one with the binary remainder of the additions.
    const std::string stored =
        test::commandOutput("unzip -p '" + pivot.string() + "' xl/worksheets/sheet1.xml | grep -o '<v>[^<]*</v>'");
    ASSERT_FALSE(stored.empty());
    std::istringstream values(stored);
    for (std::string v; std::getline(values, v);) {
        const std::size_t point = v.find('.');
        if (point != std::string::npos) {
            EXPECT_LE(v.find('<', point) - point - 1, 2u) << v;
        }
    }

    // It opens scrolled to the pivot table, its first cell active, every
    // heading and item whole.
    EXPECT_EQ(
        test::commandOutput("/usr/bin/python3 '" + test::sourceFile("tests/exportlib/data/pivot_view.py").string() +
                            "' '" + pivot.string() + "'"),
        "H1 H1\n");

    const std::string cells = test::sourceFile("tests/exportlib/data/pivot_cells.py").string();
    const std::string read = test::commandOutput("/usr/bin/python3 '" + cells + "' '" + pivot.string() + "' 8");
    ASSERT_FALSE(read.empty());

    ASSERT_EQ(test::runShell("'" + test::sourceFile("scripts/sample-sql").string() + "' '" + (dir / "sql").string() +
                             "' > /dev/null"),
              0);
    const std::string grouped =
        test::commandOutput("sqlite3 -separator '|' '" + (dir / "sql" / "orders.sqlite").string() +
                            "' \"SELECT CITY, CAST(strftime('%m', ORDERED) AS INTEGER), printf('%.2f', SUM(AMOUNT)) "
                            "FROM orders GROUP BY 1, 2\"");
    EXPECT_EQ(sortedLines(read), sortedLines(grouped));

    // LibreOffice reads the same cells (a profile of its own, so that tests
    // running side by side do not meet).
    KZ_REQUIRE_PROGRAM("soffice", "libreoffice-calc-nogui");
    const auto calc = test::runProgram("soffice -env:UserInstallation=file://" + (dir / "profile").string() +
                                           " --headless --norestore --nolockcheck"
                                           " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76'"
                                           " --outdir '" +
                                           (dir / "calc").string() + "' '" + pivot.string() + "'",
                                       480);
    ASSERT_EQ(calc.status, 0) << calc.output;
    EXPECT_EQ(sortedLines(test::commandOutput("/usr/bin/python3 '" + cells + "' '" +
                                              (dir / "calc" / "pivot.csv").string() + "' 8")),
              sortedLines(read));
}

}  // namespace
}  // namespace kz::xtab
