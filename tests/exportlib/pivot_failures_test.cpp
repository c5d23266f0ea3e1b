// A pivot that kzauto cannot make fails the run that asked for it: kzdrun
// waits for kzauto and its run status says R with kzauto's own message,
// and kzauto, started by a host, leaves the message to it rather than wait
// in a box for someone.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "drivers/writers/biff8_writer.h"
#include "expr/run/callbacks.h"
#include "tests/export_consumers/outside_program.h"
#include "tests/exportlib/pivot_sample_report.h"
#include "tests/support/test_support.h"

namespace kz::xtab {
namespace {

TEST(PivotFailures, KzautosFailureIsTheUnattendedRunsFailure) {
    struct Case {
        const char* what;
        const char* destination;
        std::string environment;
        const char* message;
    } cases[] = {
        {"unwritable output", "F", "", "RO_EMSG=Error 1004: Cannot write "},
        // No printer server at all.
        {"no printer", "P", "CUPS_SERVER=/nonexistent/cups.sock", "RO_EMSG=Error 1004: Cannot print the pivot table: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        ASSERT_NO_FATAL_FAILURE(test::makePivotSampleReport(dir.path()));
        const std::filesystem::path workbook = dir / "missing" / "pivot.xlsx";
        EXPECT_NE(test::runPivotThroughViewer(dir.path(), workbook, c.destination, c.environment), 0)
            << test::readFile(dir / "log.txt");
        const std::string status = test::readFile(dir / "status.out");
        EXPECT_NE(status.find("RO_ECODE=R\r\n"), std::string::npos) << status;
        EXPECT_NE(status.find(c.message), std::string::npos) << status;
        EXPECT_FALSE(std::filesystem::exists(workbook));
    }
}

// Data kzauto cannot make a pivot of, under a platform that would show a
// box: with a host's message file kzauto ends at once, its message there.
TEST(PivotFailures, StartedByAHostKzautoShowsNoBox) {
    test::TempDir dir;
    exportw::Biff8Writer headings;
    ASSERT_TRUE(headings.open(dir / "headings.xls", {{"CITY", 'C', 10, 0, 0}, {"AMOUNT", 'N', 8, 2, 0}}, dir.path()));
    ASSERT_TRUE(headings.close());
    test::writeFile(dir / "damaged.xls", "not a workbook");
    // Field counts past the data's two columns: refused, its data file kept.
    exportw::Biff8Writer two;
    ASSERT_TRUE(two.open(dir / "two.xls", {{"CITY", 'C', 10, 0, 0}, {"AMOUNT", 'N', 8, 2, 0}}, dir.path()));
    two.text("Ashby");
    two.number(12.5);
    two.endRow();
    ASSERT_TRUE(two.close());
    const struct {
        const char* file;
        const char* counts;
        std::string message;
    } cases[] = {
        {"damaged.xls", "1 0 1", "Error 1004: Cannot read the exported data " + (dir / "damaged.xls").string()},
        {"headings.xls", "1 0 1", "Error 1004: The exported data holds no records"},
        {"two.xls", "1 1 1", "Error 1004: The exported data has 2 columns; 1 row, 1 column and 1 value fields need 3"},
        {"two.xls", "3 0 1", "Error 1004: The exported data has 2 columns; 3 row, 0 column and 1 value fields need 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.counts);
        const std::filesystem::path said = dir / "message.txt";
        const auto run = test::runProgram("QT_QPA_PLATFORM=minimal " + std::string(expr::kAutomationMessageVariable) +
                                              "='" + said.string() + "' '" + test::builtProgram("kzauto") + "' '" +
                                              (dir / c.file).string() + "' " + c.counts + " 0 0 0 0 Detail Su N '" +
                                              (dir / "out.xlsx").string() + "'",
                                          60);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_EQ(test::readFile(said).rfind(c.message, 0), 0u) << test::readFile(said);
        EXPECT_FALSE(std::filesystem::exists(dir / "out.xlsx"));
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "two.xls"));
}

}  // namespace
}  // namespace kz::xtab
