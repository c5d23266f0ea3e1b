// What a viewer's run tells the report's expressions, through kzdrun and
// kqdrun themselves: RIPARAM gives the control file's value of a name,
// KZUNIN the run mode (the SQL viewer 1), QUERY the run's own query where
// its keys replaced the report's, "Include all records" where they removed
// it. The values come back in the CSV export of the record band.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/csv_rows.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

std::string program(const char* name) {
    return (std::filesystem::path(kz::test::buildFolder()) / "bin" / name).string();
}

// The record band: the customer, then the three functions.
constexpr const char* kRecordBand =
    "[Record]\nCharField=CUSTOMER,F,0\nCalcChar=Param,F,2.5,0,,12,\"RIPARAM('P1')\"\n"
    "CalcNum=Mode,F,3.8,0,,3,0,0,\"KZUNIN()\"\nCalcChar=Query,F,4.3,0,,60,\"QUERY()\"\n\n"
    "[Sort]\nSortField1=CUSTOMER\n";

struct RunStateFunctions : ::testing::Test {
    TempDir dir;
    std::string odbc;  // the environment naming the sample's SQL data source

    void SetUp() override {
        const std::filesystem::path sql = dir / "sample-sql";
        ASSERT_EQ(std::system(("'" + (sourceFolder() / "scripts" / "sample-sql").string() + "' '" + sql.string() +
                               "' > /dev/null")
                                  .c_str()),
                  0);
        odbc = "ODBCSYSINI='" + sql.string() + "' ODBCINI='" + (sql / "odbc.ini").string() + "' ";
        std::filesystem::copy_file(sourceFolder() / "samples" / "orders.dbf", dir / "orders.dbf");
        writeFile(dir / "state.spt", std::string("[Report]\nMasterTable=orders.dbf\n\n") + kRecordBand);
        writeFile(dir / "state-sql.spt",
                  std::string("[Report]\nMasterTable=orders\nDataSource=KzSample\n\n") + kRecordBand);
        ASSERT_EQ(make("state.spt", "state.kzd"), 0) << readFile(dir / "make.txt");
        ASSERT_EQ(make("state-sql.spt", "state.kqd"), 0) << readFile(dir / "make.txt");
    }
    int make(const char* definition, const char* report) const {
        return std::system((odbc + "'" + program("kzsample") + "' '" + (dir / definition).string() + "' '" +
                            (dir / report).string() + "' > '" + (dir / "make.txt").string() + "' 2>&1")
                               .c_str());
    }
    // Runs the viewer on the command line's arguments in the folder; the
    // rows of the CSV it wrote (the names line first).
    std::vector<std::string> run(const char* viewer, const std::string& arguments) const {
        std::filesystem::create_directories(dir / "run");
        std::filesystem::remove(dir / "out.csv");
        const std::string env = odbc + "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() +
                                "' XDG_RUNTIME_DIR='" + (dir / "run").string() + "' ";
        const int status = std::system(
            ("cd '" + dir.path().string() + "' && " + env + program(viewer) + " " + arguments + " > log.txt 2>&1")
                .c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << viewer << " " << arguments << "\n"
                                                                   << readFile(dir / "log.txt");
        return csvRows(readFile(dir / "out.csv"));
    }
    std::string keys(const char* report, const std::string& more) const {
        return "RI_REPORT=" + (dir / report).string() + "\nRI_PRINTER=CSV\nRI_OUTFILE=" + (dir / "out.csv").string() +
               "\nRI_DISPERR=N\nP1=hello\n" + more;
    }
};

TEST_F(RunStateFunctions, TheViewersTellTheirRunToTheExpressions) {
    struct Case {
        const char* viewer;
        const char* report;
        const char* more;      // keys after the report's
        bool commandFile;      // the control file named in an @ file (run mode 2)
        const char* firstRow;  // the first record's cells
        std::size_t rows;      // records exported
    };
    const Case cases[] = {
        {"kzdrun", "state.kzd", "", false, "Ashby Garden Centre,hello,1,Include all records", 12},
        {"kzdrun", "state.kzd", "RI_QUERY=O\nRI_FILTER=QTY > 10\n", false,
         "Copper Kettle Cafe,hello,1,Include all records where QTY > 10", 6},
        {"kzdrun", "state.kzd", "RI_QUERY=E\n", true, "Ashby Garden Centre,hello,2,Include all records", 12},
        {"kqdrun", "state.kqd", "", false, "Ashby Garden Centre,hello,1,Include all records", 12},
        {"kqdrun", "state.kqd", "RI_INCLUDE=O\nRI_FILTER=QTY > 10\n", true,
         "Copper Kettle Cafe,hello,1,Include all records where QTY > 10", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.viewer) + " " + c.more);
        writeFile(dir / "keys.txt", keys(c.report, c.more));
        writeFile(dir / "keys.lst", (dir / "keys.txt").string() + "\n");
        const bool sql = std::string(c.viewer) == "kqdrun";
        const std::vector<std::string> rows = run(c.viewer, c.commandFile ? "@keys.lst"
                                                            : sql         ? "/TTkeys.txt"
                                                                          : "keys.txt");
        ASSERT_EQ(rows.size(), c.rows + 1) << readFile(dir / "out.csv");
        EXPECT_EQ(rows[1], c.firstRow);
    }
}

}  // namespace
}  // namespace kz::test
