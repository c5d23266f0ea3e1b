// A report whose totals are counted before printing (a city's total, or
// the total of all cities) run with a filter three ways: the filter of a
// viewer control file, a launcher item's filter combined with the report's
// query, and the report's own query; to PDF and to CSV. Every road prints
// the selected orders, each with the total of what its city (or the whole
// report) selected, as a few lines of SQL over the same table count them.
// The control file's road once ended in a crash: the totals pass cleared
// the filter's entry, which then had no value to test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "launcher/report_item.h"
#include "launcher/set_file.h"
#include "model/query_code.h"
#include "tests/runapi/query_report.h"
#include "tests/support/sample_report.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

enum class Road { ControlFile, LauncherCombined, ReportQuery };
enum class Output { Pdf, Csv };

struct FilteredPretotals : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        useOwnUserFolders(dir.path());
        std::filesystem::copy_file(sourceFolder() / "samples" / "orders.dbf", dir / "orders.dbf");
    }

    // The orders by city, each with its quantity, amount and a total of
    // the amounts counted before printing: reset by city (reset "1") or
    // once for the report ("G").
    void makeReport(const char* reset) {
        writeFile(dir / "report.spt", std::string("[Report]\nMasterTable=orders.dbf\n"
                                                  "[GroupHeader1]\nCharField=CITY,T,0,0,B\n"
                                                  "[Record]\n"
                                                  "CharField=CUSTOMER,F,0.3\n"
                                                  "NumField=QTY,F,2.6\n"
                                                  "NumField=AMOUNT,F,3.6,,,8,2,0\n"
                                                  "CalcNum=Counted,F,4.8,0,,8,2,0,1,AMOUNT,") +
                                          reset + ",E,F\n[Sort]\nSortField1=CITY\nGroupField1=CITY\n");
        ASSERT_NO_FATAL_FAILURE(makeSampleReport(dir / "report.spt", dir / "report.kzd"));
    }
    void saveQuery() {
        ASSERT_NO_FATAL_FAILURE(saveWithQuery(dir / "report.kzd", [](QueryCodeWriter& w, const FieldNumber& n) {
            w.field(n("QTY"));
            w.op(5);  // less
            w.number(12);
            w.end();
        }));
    }

    // "customer|qty|amount|total" per order the run printed.
    std::string run(Road road, Output output) {
        const std::filesystem::path out = dir / (output == Output::Pdf ? "out.pdf" : "out.csv");
        std::filesystem::remove(out);
        const std::string destination = output == Output::Pdf ? "0\nRI_WPTR=K&Z PDF Export" : "CSV";
        if (road == Road::LauncherCombined) {
            launcher::ReportSet set;
            launcher::ReportItem item;
            item.ReportType = launcher::kTypeXbase;
            item.RI_REPORT = (dir / "report.kzd").string();
            item.Description = "Filtered";
            item.RI_PRINTER = output == Output::Pdf ? ' ' : 'C';
            if (output == Output::Pdf) item.Printer = "K&Z PDF Export";
            item.RI_OUTFILE = out.string();
            item.RI_QUERY = 'C';
            item.RI_FILTER = "AMOUNT > 100";
            item.RI_SCOPE = 'S';
            set.Items = {item};
            const std::string path = (dir / "Filtered.set").string();
            EXPECT_TRUE(launcher::saveSetFile(set, path));
            const std::string log =
                commandOutput("HOME='" + dir.path().string() + "' '" + (buildFolder() / "bin" / "batchstart").string() +
                              "' '" + path + "' /RUN 2>&1; echo status=$?");
            EXPECT_NE(log.find("status=0"), std::string::npos) << log << readFile(dir / "Filtered.log");
        } else {
            writeFile(dir / "keys.txt", "RI_REPORT=" + (dir / "report.kzd").string() + "\nRI_PRINTER=" + destination +
                                            "\nRI_OUTFILE=" + out.string() + "\nRI_DISPERR=N\n" +
                                            (road == Road::ControlFile ? "RI_QUERY=O\nRI_FILTER=QTY < 12\n" : ""));
            const int status = std::system(("cd '" + dir.path().string() + "' && QT_QPA_PLATFORM=offscreen '" +
                                            (buildFolder() / "bin" / "kzdrun").string() + "' keys.txt > log.txt 2>&1")
                                               .c_str());
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "status " << status << "\n"
                << readFile(dir / "log.txt") << readFile(dir / "kzdrun.out");
        }
        std::filesystem::path rows = out;
        if (output == Output::Pdf) {
            rows = dir / "out.txt";
            commandOutput("pdftotext -layout '" + out.string() + "' '" + rows.string() + "'");
        }
        return commandOutput("/usr/bin/python3 '" + sourceFile("tests/viewer/data/export_rows.py").string() + "' " +
                             (output == Output::Pdf ? "fixed" : "csv") + " '" + rows.string() + "' 2>&1");
    }

    // The same counted by SQLite over the table: the orders `where`
    // selects, each with the total of the selected amounts of its city
    // (perCity) or of all of them.
    std::string oracle(const std::string& where, bool perCity) {
        const std::string group = perCity ? "CITY" : "1";
        return commandOutput("/usr/bin/python3 '" + sourceFile("tests/document/group_oracle.py").string() + "' '" +
                             (dir / "orders.dbf").string() + "' \"WITH s AS (SELECT * FROM t WHERE " + where +
                             "), c AS (SELECT " + group + " k, sum(AMOUNT) total FROM s GROUP BY " + group +
                             ") SELECT printf('%s|%.2f|%.2f|%.2f', CUSTOMER, QTY, AMOUNT, c.total) FROM s "
                             "JOIN c ON c.k = " +
                             group + " ORDER BY s.CITY, recno\"");
    }
};

TEST_F(FilteredPretotals, EveryFilterRoadPrintsTheSelectedOrdersWithTheirCountedTotals) {
    struct Totals {
        const char* what;
        const char* reset;
        bool perCity;
    };
    struct Filter {
        const char* what;
        Road road;
        const char* where;  // what it selects, for the oracle
    };
    const Totals totals[] = {{"a city's total", "1", true}, {"the report's total", "G", false}};
    const Filter filters[] = {
        {"the control file's filter", Road::ControlFile, "QTY < 12"},
        {"the launcher's filter with the query", Road::LauncherCombined, "QTY < 12 AND AMOUNT > 100"},
        {"the report's query", Road::ReportQuery, "QTY < 12"}};
    for (const Totals& t : totals) {
        ASSERT_NO_FATAL_FAILURE(makeReport(t.reset));
        for (const Filter& f : filters) {
            if (f.road != Road::ControlFile) {
                ASSERT_NO_FATAL_FAILURE(saveQuery());
            }
            const std::string want = oracle(f.where, t.perCity);
            if (want.empty()) {
                GTEST_SKIP() << "python3-dbfread is not installed";
            }
            for (const Output o : {Output::Pdf, Output::Csv}) {
                SCOPED_TRACE(std::string(t.what) + ", " + f.what + (o == Output::Pdf ? ", PDF" : ", CSV"));
                EXPECT_EQ(run(f.road, o), want);
            }
        }
    }
}

}  // namespace
}  // namespace kz::test
